#include "files/ui/FileCellDelegate.h"

#include "files/FileListModel.h"
#include "files/FileSource.h"
#include "files/RowSymbol.h"
#include "files/ui/CompareMark.h"
#include "files/ui/FileTable.h"
#include "kit/ui/ScaledFont.h"
#include "kit/ui/Symbols.h"
#include "platform/Text.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

namespace {
// The badge over a link's icon: its side, and how far it stands out past the icon's corner.
constexpr qreal BadgeSize = 9;
constexpr qreal BadgeRight = 3;
constexpr qreal BadgeDown = 2;
constexpr qreal BadgeSymbol = 6;
// Room above and below a name cell's icon.
constexpr int IconPadY = 3;

QPalette::ColorGroup colorGroup(const QStyleOptionViewItem &option)
{
    if (!(option.state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
}

int textWidth(const QFont &font, const QString &text)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// The small white circle with an arrow that marks a link, at the icon's bottom right corner.
void paintLinkBadge(QPainter *painter, const QRect &icon, const QIcon &arrowSymbol)
{
    const QRectF badge(icon.x() + icon.width() - BadgeSize + BadgeRight,
                       icon.y() + icon.height() - BadgeSize + BadgeDown, BadgeSize, BadgeSize);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPen border(QColor(0, 0, 0, 64));
    border.setWidthF(0.5);
    painter->setPen(border);
    painter->setBrush(Qt::white);
    painter->drawEllipse(badge.adjusted(0.25, 0.25, -0.25, -0.25));
    const QRectF arrow(badge.center() - QPointF(BadgeSymbol / 2, BadgeSymbol / 2),
                       QSizeF(BadgeSymbol, BadgeSymbol));
    arrowSymbol.paint(painter, arrow.toAlignedRect(), Qt::AlignCenter);
    painter->restore();
}
} // namespace

FileCellDelegate::FileCellDelegate(FileTable *table) : QStyledItemDelegate(table), m_table(table) {}

QColor FileCellDelegate::secondary(const QPalette &palette, QPalette::ColorGroup group)
{
    return palette.color(group, QPalette::PlaceholderText);
}

QFont FileCellDelegate::permissionsFont(const QFont &base)
{
    const QFont sized = calloutFont(base);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (sized.pointSizeF() > 0)
        font.setPointSizeF(sized.pointSizeF());
    else
        font.setPixelSize(sized.pixelSize());
    return font;
}

std::optional<ListCompare::Mark> FileCellDelegate::mark(const QModelIndex &index) const
{
    // Search results are not compared.
    const ListCompare::Marks &marks = m_table->marks();
    if (marks.isEmpty() || m_table->fileModel()->showsResults())
        return std::nullopt;
    const auto found = marks.constFind(index.data(FileListModel::IdRole).toString());
    if (found == marks.cend())
        return std::nullopt;
    return *found;
}

void FileCellDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() == FileListModel::NameColumn)
        return;
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        option->palette.setColor(group, QPalette::Text, secondary(option->palette, group));
    if (index.column() == FileListModel::PermissionsColumn) {
        option->font = permissionsFont(option->font);
        option->fontMetrics = QFontMetrics(option->font);
    }
}

FileCellDelegate::NameLayout FileCellDelegate::nameLayout(const QStyleOptionViewItem &option,
                                                          const QModelIndex &index) const
{
    NameLayout layout;
    const QRect &cell = option.rect;
    layout.icon =
        QRect(cell.left() + Lead, cell.top() + (cell.height() - IconSize) / 2, IconSize, IconSize);
    const std::optional<ListCompare::Mark> marked = mark(index);
    const int left = layout.icon.right() + 1 + IconGap;
    const int room =
        std::max(0, cell.right() + 1 - Trail - left - (marked ? CompareMark::Width : 0));
    const QString line = Text::oneLine(index.data(Qt::DisplayRole).toString());
    // A name that fits is never cut: the cell's width hint is exactly its measure.
    int width = textWidth(option.font, line);
    layout.text = line;
    if (width > room) {
        layout.text = QFontMetrics(option.font).elidedText(line, Qt::ElideMiddle, room);
        width = std::min(room, textWidth(option.font, layout.text));
    }
    layout.textRect = QRect(left, cell.top(), width, cell.height());
    if (marked)
        layout.mark = QRect(layout.textRect.right() + 1 + CompareMark::Gap,
                            cell.top() + (cell.height() - CompareMark::Size) / 2, CompareMark::Size,
                            CompareMark::Size);
    return layout;
}

void FileCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    if (index.column() != FileListModel::NameColumn) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    paintName(painter, option, index);
}

void FileCellDelegate::paintName(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    // The style draws the row's background, selection and focus; the parts are drawn here.
    const QString name = item.text;
    item.text.clear();
    item.icon = QIcon();
    item.features &= ~QStyleOptionViewItem::HasDecoration;
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    const NameLayout layout = nameLayout(option, index);
    const QPalette::ColorGroup group = colorGroup(option);
    const bool selected = option.state & QStyle::State_Selected;
    const RowSymbol symbol = RowSymbol::of(m_table->fileModel()->file(index));
    QColor tint = symbol.accent ? option.palette.color(group, QPalette::Highlight)
                                : secondary(option.palette, group);
    if (selected)
        tint = option.palette.color(group, QPalette::HighlightedText);
    icon(symbol.symbol, tint).paint(painter, layout.icon);
    if (symbol.linkBadge)
        // The arrow's symbol is read once, as the rows' own are: reading its picture again for
        // every link row drawn took longer than the rest of the row.
        paintLinkBadge(painter, layout.icon, icon(QStringLiteral("arrow.up.right"), Qt::black));

    painter->save();
    painter->setFont(option.font);
    painter->setPen(
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(layout.textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      layout.text);
    painter->restore();
    if (const std::optional<ListCompare::Mark> marked = mark(index))
        CompareMark::paint(painter, layout.mark, *marked);
}

QSize FileCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() != FileListModel::NameColumn)
        return QStyledItemDelegate::sizeHint(option, index);
    const QString line = Text::oneLine(index.data(Qt::DisplayRole).toString());
    const int width = Lead + IconSize + IconGap + textWidth(option.font, line) + Trail +
                      (mark(index) ? CompareMark::Width : 0);
    const int height = std::max(QFontMetrics(option.font).height(), IconSize) + 2 * IconPadY;
    return {width, height};
}

bool FileCellDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                 const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event && view && index.isValid() && index.column() == FileListModel::NameColumn &&
        event->type() == QEvent::ToolTip) {
        const std::optional<ListCompare::Mark> marked = mark(index);
        if (marked && nameLayout(option, index).mark.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), ListCompare::text(*marked), view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

const QIcon &FileCellDelegate::icon(const QString &symbol, const QColor &tint) const
{
    const QString key = symbol + QLatin1Char(' ') + tint.name(QColor::HexArgb);
    auto found = m_icons.find(key);
    if (found == m_icons.end())
        found = m_icons.insert(key, Symbols::icon(symbol, tint));
    return *found;
}
