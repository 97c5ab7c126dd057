/*
 * Turns a comparison mark into a symbol name and a tint, joins the two into an icon and draws
 * that; nothing is kept between calls.
 */
#include "files/ui/CompareMark.h"

#include "kit/PaneIcon.h"
#include "kit/ui/Symbols.h"

#include <QPainter>

QString CompareMark::symbol(ListCompare::Mark mark)
{
    // Differs leaves the switch for the return after it, which also serves a value outside the
    // enumeration, so that no path ends without a result.
    switch (mark) {
    case ListCompare::Mark::Only:
        return QStringLiteral("plus.circle.fill");
    case ListCompare::Mark::Newer:
        return QStringLiteral("arrow.up.circle.fill");
    case ListCompare::Mark::Differs:
        break;
    }
    return QStringLiteral("notequal.circle.fill");
}

QColor CompareMark::color(ListCompare::Mark mark)
{
    switch (mark) {
    case ListCompare::Mark::Only:
        return PaneIcon::tint(PaneIcon::Tint::Green);
    case ListCompare::Mark::Newer:
        return PaneIcon::tint(PaneIcon::Tint::Orange);
    case ListCompare::Mark::Differs:
        break;
    }
    return PaneIcon::tint(PaneIcon::Tint::Red);
}

QIcon CompareMark::icon(ListCompare::Mark mark)
{
    return Symbols::icon(symbol(mark), color(mark));
}

void CompareMark::paint(QPainter *painter, const QRect &rect, ListCompare::Mark mark)
{
    icon(mark).paint(painter, rect, Qt::AlignCenter);
}
