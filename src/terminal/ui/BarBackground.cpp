/*
 * Paints a rounded, bordered shape over the widget's whole area in its own palette colours.
 */
#include "terminal/ui/BarBackground.h"

#include <QPainter>
#include <QWidget>

void BarBackground::paint(QWidget *bar)
{
    QPainter painter(bar);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = bar->palette().color(QPalette::Window);
    fill.setAlphaF(0.9);
    painter.setPen(QPen(bar->palette().color(QPalette::Mid), 1));
    painter.setBrush(fill);
    // Half a pixel in, so the 1-pixel outline isn't cut at the edge: a 100 by 24 bar gives a 99 by
    // 23 shape with radius 11.5.
    const QRectF shape = QRectF(bar->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = shape.height() / 2;
    painter.drawRoundedRect(shape, radius, radius);
}
