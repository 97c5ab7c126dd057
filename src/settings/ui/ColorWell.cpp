/*
 * Paints a rounded swatch and runs at most one colour dialog for it. The dialog's colours go out
 * through changed() without touching the well; the swatch follows once the receiver calls
 * setColor(), which emits nothing and so cannot loop.
 */
#include "settings/ui/ColorWell.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionToolButton>

ColorWell::ColorWell(const QString &title, QWidget *parent) : QToolButton(parent)
{
    setAccessibleName(title);
    setToolTip(title);
    setFixedSize(30, 20);
    connect(this, &QToolButton::clicked, this, &ColorWell::openDialog);
}

void ColorWell::setColor(const QColor &color)
{
    // Made opaque before the comparison, so a colour that differs in its alpha alone causes no
    // repaint.
    QColor opaque = color;
    opaque.setAlpha(255);
    if (opaque == m_color)
        return;
    m_color = opaque;
    update();
}

void ColorWell::openDialog()
{
    // A second click brings the open dialog forward. Closing deletes the dialog, which clears the
    // QPointer, and the next click makes a new one.
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    m_dialog = new QColorDialog(m_color, this);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->setWindowTitle(accessibleName());
    connect(m_dialog, &QColorDialog::currentColorChanged, this, &ColorWell::changed);
    // Cancel puts back the colour the well had when the dialog opened.
    const QColor before = m_color;
    // The colour is captured by value, since m_color moves on while the user tries colours.
    // Nothing is emitted when the well already shows it.
    connect(m_dialog, &QColorDialog::rejected, this, [this, before] {
        if (before != m_color)
            Q_EMIT changed(before);
    });
    m_dialog->show();
}

void ColorWell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(m_color);
    painter.drawRoundedRect(box, 3, 3);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 3, 3);
    }
}
