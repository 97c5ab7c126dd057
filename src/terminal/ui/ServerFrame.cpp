/*
 * Paints one closed outline along the widget's edges, with square top corners and bottom corners
 * rounded by the stored radii. The setters store their values and ask for a repaint; the radii are
 * fitted to the current size only while painting.
 */
#include "terminal/ui/ServerFrame.h"

#include <QPainter>
#include <QPainterPath>

ServerFrame::ServerFrame(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

void ServerFrame::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ServerFrame::setBottomCorners(qreal leading, qreal trailing)
{
    m_leading = std::max<qreal>(0, leading);
    m_trailing = std::max<qreal>(0, trailing);
    update();
}

void ServerFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    const QRectF r = rect();
    // Bottom corners on the reading side of the layout: leading is left in a left-to-right one.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // A radius is held to half the width and height: 30 in a frame 40 high becomes 20, so the arcs
    // cannot overlap.
    const qreal left = std::min({rtl ? m_trailing : m_leading, r.width() / 2, r.height() / 2});
    const qreal right = std::min({rtl ? m_leading : m_trailing, r.width() / 2, r.height() / 2});
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.topRight());
    // Qt counts angles anticlockwise from three o'clock, so the negative sweeps run clockwise:
    // right edge to bottom, then bottom to left edge.
    path.lineTo(r.right(), r.bottom() - right);
    if (right > 0)
        path.arcTo(QRectF(r.right() - 2 * right, r.bottom() - 2 * right, 2 * right, 2 * right), 0,
                   -90);
    path.lineTo(r.left() + left, r.bottom());
    if (left > 0)
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * left, 2 * left, 2 * left), 270, -90);
    path.closeSubpath();
    painter.setPen(QPen(m_color, Stroke));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}
