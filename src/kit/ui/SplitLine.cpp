#include "kit/ui/SplitLine.h"

#include "kit/SplitShare.h"
#include "kit/SplitSizes.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
// The share a double click goes back to: the two parts even.
constexpr double EvenShare = 0.5;
// How far the pointer must move before a press becomes a drag.
constexpr double DragDistance = 1.0;
} // namespace

SplitLine::SplitLine(bool vertical, bool reversed, SplitShare *share, QWidget *parent)
    : QWidget(parent), m_vertical(vertical), m_reversed(reversed), m_share(share)
{
    // Only the line itself is painted: the rest of the band shows the parts beneath it.
    setAttribute(Qt::WA_NoSystemBackground);
}

SplitLine::~SplitLine()
{
    setHovering(false);
}

void SplitLine::place(int at, int length)
{
    const int start = at - Band / 2;
    setGeometry(m_vertical ? QRect(0, start, length, Band) : QRect(start, 0, Band, length));
    raise();
}

void SplitLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect line =
        m_vertical ? QRect(0, Band / 2, width(), 1) : QRect(Band / 2, 0, 1, height());
    // A faint shade of the text colour over the window colour, as a separator reads in both
    // light and dark palettes.
    QColor separator = palette().color(QPalette::WindowText);
    separator.setAlphaF(0.15f);
    painter.fillRect(line, palette().color(QPalette::Window));
    painter.fillRect(line, separator);
}

void SplitLine::enterEvent(QEnterEvent *event)
{
    setHovering(true);
    QWidget::enterEvent(event);
}

void SplitLine::leaveEvent(QEvent *event)
{
    setHovering(false);
    QWidget::leaveEvent(event);
}

void SplitLine::hideEvent(QHideEvent *event)
{
    // A line that goes away under the pointer gets no leave event: give the cursor back now.
    setHovering(false);
    // Nor does it see the end of a drag under way: the drag ends here.
    if (m_pressed && m_dragStarted)
        m_share->endDrag();
    m_pressed = false;
    m_dragStarted = false;
    QWidget::hideEvent(event);
}

void SplitLine::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    if (hovering)
        QGuiApplication::setOverrideCursor(m_vertical ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void SplitLine::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_dragStarted = false;
    m_pressAt = event->globalPosition();
    m_startShare = m_share->stored();
    event->accept();
}

void SplitLine::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPointF moved = event->globalPosition() - m_pressAt;
    if (!m_dragStarted && std::hypot(moved.x(), moved.y()) < DragDistance)
        return;
    m_dragStarted = true;
    const double translation = m_vertical ? moved.y() : moved.x();
    m_share->drag(SplitSizes::draggedShare(m_startShare, translation, m_total, m_reversed));
    event->accept();
}

void SplitLine::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    if (m_dragStarted)
        m_share->endDrag();
    m_dragStarted = false;
    event->accept();
}

void SplitLine::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // The second press of a double click starts no drag.
    m_pressed = false;
    m_share->store(EvenShare);
    event->accept();
}
