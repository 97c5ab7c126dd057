#pragma once

#include <QPointer>
#include <QWidget>

class FileDropDelegate;

// The mark of a drag that would drop into the list itself rather than onto one folder row: a
// 3 pixel line in the accent colour around the inside of the widget it lies over (the server
// column). It follows that widget's size, stays above its other children and lets every
// click and drag through to them. Main thread only.
class DropBorder : public QWidget {
    Q_OBJECT
public:
    static constexpr int Width = 3;

    // Starts hidden over column.
    explicit DropBorder(QWidget *column);

    // Shows the border while a drag the list takes hovers it off any folder row: a drop
    // possible with no folder row as its target.
    void follow(FileDropDelegate *drop);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showFor(bool active);

    QPointer<FileDropDelegate> m_drop;
};
