/*
 * Lays out two widgets and the draggable line between them. Construction, a resize, a new place
 * and the share object's changed signal each lead to lay(), which works out the geometry afresh
 * from the widget's size and the current share. The line is given the same share object, so what
 * it does there comes back here through that signal.
 */
#include "kit/ui/Split.h"

#include "kit/SplitShare.h"
#include "kit/SplitSizes.h"
#include "kit/ui/SplitLine.h"

#include <cmath>

Split::Split(Qt::Orientation orientation, QWidget *side, QWidget *main, int minSide, int minMain,
             Defaults &settings, const Setting<double> &share, double fallback, QWidget *parent)
    : QWidget(parent), m_orientation(orientation), m_side(side), m_main(main), m_minSide(minSide),
      m_minMain(minMain), m_share(new SplitShare(settings, share, fallback, this))
{
    m_side->setParent(this);
    m_main->setParent(this);
    // Made after the share, which it takes, and before the first lay(), which uses it unchecked.
    m_line = new SplitLine(orientation == Qt::Vertical, false, m_share, this);
    connect(m_share, &SplitShare::changed, this, &Split::lay);
    lay();
}

void Split::setPlace(Place place)
{
    if (place == m_place)
        return;
    m_place = place;
    lay();
}

void Split::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    lay();
}

void Split::put(QWidget *part, int at, int size)
{
    if (m_orientation == Qt::Vertical)
        part->setGeometry(0, at, width(), size);
    else
        part->setGeometry(at, 0, size, height());
}

void Split::lay()
{
    const bool vertical = m_orientation == Qt::Vertical;
    const int total = vertical ? height() : width();
    const bool shown = m_place != Place::Hidden;
    m_side->setVisible(shown);
    m_line->setVisible(shown);
    if (!shown) {
        m_main->setGeometry(0, 0, width(), height());
        return;
    }
    const int side =
        int(std::lround(SplitSizes::firstSize(total, m_share->current(), m_minSide, m_minMain)));
    // Taken from the already rounded side size, so that rounding the two parts separately cannot
    // leave a gap or an overlap.
    const int main = int(std::lround(SplitSizes::secondSize(total, side)));
    const bool before = m_place == Place::Before;
    const int first = before ? side : main;
    put(before ? m_side : m_main, 0, first);
    put(before ? m_main : m_side, first + int(SplitSizes::Line), before ? main : side);
    // The share belongs to the side part, the one after the line when it stands after.
    m_line->setReversed(!before);
    // Refreshed on every layout, because the line measures a drag's distance against this total.
    m_line->setTotal(total);
    m_line->place(first, vertical ? width() : height());
}
