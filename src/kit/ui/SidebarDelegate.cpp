/*
 * Paints each sidebar row from the model's roles. A header row is drawn as small text and returns
 * early; a pane row gets its selection background, then its badge, then its title over them.
 * sizeHint() makes the same split between the two kinds, with heights that grow with the font.
 */
#include "kit/ui/SidebarDelegate.h"

#include "kit/SidebarModel.h"
#include "kit/ui/PaneBadge.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int rowHeight = 28;
constexpr int headerHeight = 26;
constexpr int margin = 8;
constexpr int gap = 8;

QFont headerFont(const QFont &base)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.85);
    font.setWeight(QFont::DemiBold);
    return font;
}
} // namespace

void SidebarDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    const QPalette &palette = option.palette;
    const QRect rect = option.rect.adjusted(margin / 2, 1, -margin / 2, -1);
    const QString title = index.data(Qt::DisplayRole).toString();
    // The painter is shared between rows, so font, pen and opacity must be restored on both ways
    // out.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    if (index.data(SidebarModel::HeaderRole).toBool()) {
        painter->setFont(headerFont(option.font));
        painter->setPen(palette.color(QPalette::PlaceholderText));
        // Starts at the same x as the badges of the pane rows, so headers and badges line up.
        const QRect text = rect.adjusted(margin, 0, -margin, -2);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                          painter->fontMetrics().elidedText(title, Qt::ElideRight, text.width()));
        painter->restore();
        return;
    }

    const bool selected = option.state & QStyle::State_Selected;
    if (selected) {
        QPainterPath background;
        background.addRoundedRect(rect, 6, 6);
        // The highlight follows the window's active state, so the selection uses the inactive
        // colour when the window is in the background.
        const QPalette::ColorGroup group =
            (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
        painter->fillPath(background, palette.color(group, QPalette::Highlight));
    }

    // A pane that cannot be chosen is dimmed, its badge with it.
    if (!(index.flags() & Qt::ItemIsEnabled))
        painter->setOpacity(0.45);
    const SidebarPane pane = index.data(SidebarModel::PaneRole).value<SidebarPane>();
    // QRect::center() rounds down because bottom() is top plus height minus one; the added 1 makes
    // up for it. In a 28 pixel row at y 0, rect covers 1 to 26, its centre is 13, and the badge
    // spans 4 to 24 around 14.
    const QRectF badge(rect.left() + margin, rect.center().y() + 1 - PaneBadge::side / 2.0,
                       PaneBadge::side, PaneBadge::side);
    PaneBadge::paint(painter, badge, pane.icon);

    painter->setFont(option.font);
    painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // In a row 200 wide at x 0, rect runs from 4 to 195, the badge from 12 to 32, and the text
    // starts at 40 with a width of 147.
    const QRect text(int(badge.right()) + gap, rect.top(),
                     rect.right() - int(badge.right()) - gap - margin, rect.height());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(title, Qt::ElideRight, text.width()));
    painter->restore();
}

QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QFontMetrics metrics(option.font);
    if (index.data(SidebarModel::HeaderRole).toBool())
        return {0, qMax(headerHeight, QFontMetrics(headerFont(option.font)).height() + 10)};
    // Width 0, since long titles are elided rather than widening the list. A font 16 high keeps
    // the minimum of 28; one 24 high gives 32.
    return {0, qMax(rowHeight, metrics.height() + 8)};
}
