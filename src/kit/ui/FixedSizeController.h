#pragma once

#include <QSize>
#include <QWidget>

// A window's content of a given size holding one view: the window opens at that size, and the
// view's own size hints neither change it nor limit the window.
class FixedSizeController : public QWidget {
    Q_OBJECT

public:
    FixedSizeController(QWidget *view, const QSize &size, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QSize preferred;
};

// The spelling the window code uses: wraps `view` in a FixedSizeController.
FixedSizeController *fixedSizeController(QWidget *view, const QSize &size);
