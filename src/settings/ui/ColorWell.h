#pragma once

#include <QColor>
#include <QColorDialog>
#include <QPointer>
#include <QToolButton>

// A swatch of a colour that opens a colour dialog when clicked; every colour the dialog
// reports while it is open is passed on at once (changed()), as the user moves through it. The
// dialog stays open, and keeps working, when the well shows another colour meanwhile.
class ColorWell : public QToolButton {
    Q_OBJECT
public:
    explicit ColorWell(const QString &title, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    // Shows a colour, opaque, without changed().
    void setColor(const QColor &color);
    // The dialog while it is open.
    QColorDialog *dialog() const { return m_dialog; }

Q_SIGNALS:
    void changed(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void openDialog();

    QColor m_color = Qt::black;
    QPointer<QColorDialog> m_dialog;
};
