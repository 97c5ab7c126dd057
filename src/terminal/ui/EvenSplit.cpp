/*
 * Places two widgets and the line between them from a stored share of the split's length. A resize
 * and a change of the share both end in lay(), which works everything out anew from the current
 * size, so no pixel sizes are kept between calls.
 */
#include "terminal/ui/EvenSplit.h"

#include "terminal/SplitShare.h"
#include "terminal/SplitSizes.h"
#include "terminal/ui/SplitLine.h"

#include <cmath>

EvenSplit::EvenSplit(bool vertical, int minFirst, int minSecond, QWidget *first, QWidget *second,
                     Defaults &settings, const Setting<double> &share, double fallback,
                     QWidget *parent)
    : QWidget(parent), m_vertical(vertical), m_minFirst(minFirst), m_minSecond(minSecond),
      m_first(first), m_second(second), m_share(new SplitShare(settings, share, fallback, this))
{
    m_first->setParent(this);
    m_second->setParent(this);
    // Needed before the first lay(), which places it. As a later child than both widgets it stacks
    // above them.
    m_line = new SplitLine(vertical, false, m_share, this);
    connect(m_share, &SplitShare::changed, this, &EvenSplit::lay);
    lay();
}

void EvenSplit::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    lay();
}

void EvenSplit::lay()
{
    const int total = m_vertical ? height() : width();
    const int across = m_vertical ? width() : height();
    const int first =
        int(std::lround(SplitSizes::firstSize(total, m_share->current(), m_minFirst, m_minSecond)));
    // Taken from the rounded first size, not from the share, so both sizes follow the same
    // whole-pixel edge.
    const int second = int(std::lround(SplitSizes::secondSize(total, first)));
    const int line = int(SplitSizes::Line);
    if (m_vertical) {
        m_first->setGeometry(0, 0, across, first);
        m_second->setGeometry(0, first + line, across, second);
    } else {
        m_first->setGeometry(0, 0, first, across);
        m_second->setGeometry(first + line, 0, second, across);
    }
    m_line->setTotal(total);
    m_line->place(first, across);
}
