/*
 * Lays a vertical scroll bar over a view's right edge and hides it once nothing has revealed it
 * for ShownMs. follow and reveal are independent: follow takes range and position from a frame
 * without showing the bar, reveal shows it and restarts the timer.
 */
#include "terminal/ui/TerminalScrollBar.h"

#include "terminal/ScreenCopy.h"

#include <QCursor>
#include <QScrollBar>
#include <QTimer>

namespace {

constexpr int ShownMs = 1000; // after the view last scrolled

} // namespace

TerminalScrollBar::TerminalScrollBar(QWidget &view)
    : m_view(view), m_bar(new QScrollBar(Qt::Vertical, &view)), m_hide(new QTimer(&view))
{
    m_bar->setCursor(Qt::ArrowCursor);
    m_bar->hide();
    m_hide->setSingleShot(true);
    m_hide->setInterval(ShownMs);
    QObject::connect(m_hide, &QTimer::timeout, m_bar, [this] {
        // A bar dragged or under the pointer stays, and is looked at again one interval later.
        if (m_bar->isSliderDown() || m_bar->rect().contains(m_bar->mapFromGlobal(QCursor::pos())))
            m_hide->start();
        else
            m_bar->hide();
    });
}

int TerminalScrollBar::stripWidth() const
{
    return m_bar->sizeHint().width();
}

int TerminalScrollBar::drawnWidth() const
{
    return m_bar->isVisible() ? m_bar->x() : m_view.width();
}

void TerminalScrollBar::place()
{
    const int width = stripWidth();
    m_bar->setGeometry(m_view.width() - width, 0, width, m_view.height());
}

void TerminalScrollBar::follow(const ScreenCopy &frame)
{
    // Otherwise setRange and setValue could emit valueChanged as if the user had scrolled.
    const QSignalBlocker blocker(m_bar);
    const qint64 first = frame.firstLine();
    // Values count from firstLine: with firstLine 200, screenTop 1000 and top 900 the range is
    // 0-800 and the value 700.
    m_bar->setRange(0, int(frame.screenTop() - first));
    m_bar->setPageStep(frame.rows());
    m_bar->setValue(int(frame.top() - first));
}

void TerminalScrollBar::reveal()
{
    m_bar->show();
    m_hide->start();
}
