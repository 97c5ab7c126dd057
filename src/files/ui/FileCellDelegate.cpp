/*
 * Paints a file table's cells: a name cell from its own parts (icon, link badge, name, compare
 * mark), any other cell as the style's background with the text drawn here from a kept layout.
 * nameLayout() settles where a name cell's parts go, and both paintName() and helpEvent() ask it,
 * so that the mark's help appears where the mark is drawn. sizeHint() adds up the same parts.
 * Palettes, font measures, laid-out texts and drawn symbols are kept between calls, filled from
 * const methods and looked up by the palette, font, text or symbol at hand.
 */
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
    // Disabled goes before the active state: a disabled cell looks the same in an active and an
    // inactive window.
    if (!(option.state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
}

int textWidth(const QFontMetricsF &metrics, const QString &text)
{
    // Rounded up, so that the last fraction of a pixel has room too: 57.2 becomes 58.
    return int(std::ceil(metrics.horizontalAdvance(text)));
}

// The small white circle that marks a link, at the icon's bottom right corner; the arrow is
// drawn into the returned rectangle.
QRect paintLinkBadge(QPainter *painter, const QRect &icon)
{
    // For a 16 pixel icon at 0, 0 the circle spans 10 to 19 across and 9 to 18 down: 3 and 2
    // pixels past the icon's edges.
    const QRectF badge(icon.x() + icon.width() - BadgeSize + BadgeRight,
                       icon.y() + icon.height() - BadgeSize + BadgeDown, BadgeSize, BadgeSize);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPen border(QColor(0, 0, 0, 64));
    border.setWidthF(0.5);
    painter->setPen(border);
    painter->setBrush(Qt::white);
    // Half the pen's width comes off each side, so that the outline stays within the badge's 9
    // pixels.
    painter->drawEllipse(badge.adjusted(0.25, 0.25, -0.25, -0.25));
    painter->restore();
    // The arrow is centred in the circle: in the same example it spans 11.5 to 17.5 across, which
    // toAlignedRect() widens to the whole pixels 11 to 18.
    const QRectF arrow(badge.center() - QPointF(BadgeSymbol / 2, BadgeSymbol / 2),
                       QSizeF(BadgeSymbol, BadgeSymbol));
    return arrow.toAlignedRect();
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
    // A font whose size was set in pixels reports a point size of -1; its size is then carried
    // over in pixels.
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
    // Tested before the row's identifier is asked of the model, since painting one name cell comes
    // here twice.
    if (marks.isEmpty() || m_table->fileModel()->showsResults())
        return std::nullopt;
    const auto found = marks.constFind(index.data(FileListModel::IdRole).toString());
    if (found == marks.cend())
        return std::nullopt;
    return *found;
}

// The base class calls this from its own sizeHint() too, so the permissions column is measured in
// the same fixed font it is drawn in. Name cells keep their palette, as paintName() picks their
// colours itself.
void FileCellDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() == FileListModel::NameColumn)
        return;
    option->palette = secondaryPalette(option->palette);
    if (index.column() == FileListModel::PermissionsColumn) {
        // Compared with the font the cell came with, not with the fixed font made from it, which
        // replaces option->font below. The laid-out texts belong to the old font and go with it.
        if (!m_permissions.made || m_permissionsBase != option->font) {
            m_permissionsBase = option->font;
            m_permissions.font = permissionsFont(option->font);
            m_permissions.metrics = QFontMetricsF(m_permissions.font);
            m_permissions.whole = QFontMetrics(m_permissions.font);
            m_permissions.texts.clear();
            m_permissions.made = true;
        }
        option->font = m_permissions.font;
        option->fontMetrics = m_permissions.whole;
    }
}

const QPalette &FileCellDelegate::secondaryPalette(const QPalette &palette) const
{
    // The key changes with the palette's contents, so the copy is made once for many cells. The
    // returned reference shows other colours after a call with another palette.
    if (m_paletteKey != palette.cacheKey()) {
        m_secondaryPalette = palette;
        for (const QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            m_secondaryPalette.setColor(group, QPalette::Text, secondary(palette, group));
        m_paletteKey = palette.cacheKey();
    }
    return m_secondaryPalette;
}

FileCellDelegate::Measured &FileCellDelegate::measured(const QFont &font) const
{
    // One font is kept at a time: asking for another empties the laid-out texts, and references
    // returned earlier then see the new font's measures.
    if (!m_measured.made || m_measured.font != font) {
        m_measured.font = font;
        m_measured.metrics = QFontMetricsF(font);
        m_measured.whole = QFontMetrics(font);
        m_measured.texts.clear();
        m_measured.made = true;
    }
    return m_measured;
}

FileCellDelegate::NameLayout FileCellDelegate::nameLayout(const QStyleOptionViewItem &option,
                                                          const QModelIndex &index) const
{
    NameLayout layout;
    const QRect &cell = option.rect;
    layout.icon =
        QRect(cell.left() + Lead, cell.top() + (cell.height() - IconSize) / 2, IconSize, IconSize);
    const std::optional<ListCompare::Mark> marked = mark(index);
    // QRect::right() is the last pixel inside, hence the + 1 here and below. The mark's 18 pixels
    // (gap 4, symbol 14) are set aside before the name is cut, so that the name's length cannot
    // take them.
    const int left = layout.icon.right() + 1 + IconGap;
    const int room =
        std::max(0, cell.right() + 1 - Trail - left - (marked ? CompareMark::Width : 0));
    const QString line = Text::oneLine(index.data(Qt::DisplayRole).toString());
    const Measured &font = measured(option.font);
    // A name that fits is never cut: the cell's width hint is exactly its measure.
    int width = textWidth(font.metrics, line);
    layout.text = line;
    if (width > room) {
        layout.text = font.whole.elidedText(line, Qt::ElideMiddle, room);
        // The cut is made with whole-pixel metrics but measured with fractional ones and rounded
        // up, so it may come out a pixel over the room.
        width = std::min(room, textWidth(font.metrics, layout.text));
    }
    layout.textRect = QRect(left, cell.top(), width, cell.height());
    // The mark follows the name as drawn, not the cell's right edge: a name from 40 with a width
    // of 50 ends at 90, and its mark spans 94 to 108.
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
        paintOther(painter, option, index);
        return;
    }
    paintName(painter, option, index);
}

void FileCellDelegate::paintOther(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    // A selection drawn behind the text alone needs the text's place as the style lays it out
    // while drawing: the table selects whole rows, so this is only for other views.
    if (item.state & QStyle::State_Selected && !item.showDecorationSelected) {
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        return;
    }
    // The text's and the focus frame's places, as the style lays them out around the text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget)
                           .adjusted(margin, 0, -margin, 0);
    const bool focused = item.state & QStyle::State_HasFocus;
    const QRect focusFrame =
        focused ? style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &item, widget) : QRect();
    // The style draws the background without the text, which is drawn here, then the focus
    // frame over both as the style does.
    const QString text = item.text;
    // Emptied only now: the style worked out the rectangles above from the text, and would place
    // them differently without it.
    item.text.clear();
    // Left set, this would have the style draw a focus frame under the text as well.
    item.state &= ~QStyle::State_HasFocus;
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    if (!text.isEmpty())
        paintText(painter, item, text, room);
    if (focused) {
        QStyleOptionFocusRect frame;
        // Takes over what every style option has, such as state, palette and direction; the
        // rectangle is then replaced by the frame's own.
        frame.QStyleOption::operator=(item);
        frame.rect = focusFrame;
        frame.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        const QPalette::ColorGroup group =
            item.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        frame.backgroundColor = item.palette.color(
            group, item.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, painter, widget);
    }
}

void FileCellDelegate::paintText(QPainter *painter, const QStyleOptionViewItem &item,
                                 const QString &text, const QRect &room) const
{
    // The permissions font has a cache of its own. In a shared one, a row's permissions cell and
    // its other cells would empty each other's texts on every row.
    Measured &font =
        item.font == m_permissions.font && m_permissions.made ? m_permissions : measured(item.font);
    // The result points into the cache, which a further laidOut() call may empty. The cut text
    // therefore replaces it instead of being used beside it.
    const LaidOut *line = &font.laidOut(text);
    if (line->width > room.width())
        line = &font.laidOut(font.whole.elidedText(text, item.textElideMode, room.width()));
    // Placed in the room as the style places a line of text: by the alignment across, and down
    // a line's whole height (ascent and descent, rounded up as a laid-out line's) in whole pixels.
    const Qt::Alignment alignment = QStyle::visualAlignment(item.direction, item.displayAlignment);
    // Left-aligned text stays at 0. A text 40 wide in a room of 100 starts at 60 when
    // right-aligned and at 30 when centred.
    qreal x = 0;
    if (alignment & Qt::AlignRight)
        x = room.width() - line->width;
    else if (alignment & Qt::AlignHCenter)
        x = (room.width() - line->width) / 2;
    const QRect band =
        QStyle::alignedRect(item.direction, alignment & Qt::AlignVertical_Mask,
                            QSize(room.width(), int(std::ceil(font.metrics.height()))), room);
    const bool selected = item.state & QStyle::State_Selected;
    painter->save();
    // Keeps whatever is still wider or taller than the room, as in a very narrow column, out of
    // the neighbouring cells.
    painter->setClipRect(room, Qt::IntersectClip);
    painter->setFont(item.font);
    painter->setPen(item.palette.color(colorGroup(item),
                                       selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawStaticText(QPointF(room.x() + x, band.y()), line->text);
    painter->restore();
}

const FileCellDelegate::LaidOut &FileCellDelegate::Measured::laidOut(const QString &text)
{
    // Bounded: a long list of distinct texts starts over.
    constexpr qsizetype MostTexts = 4096;
    // The column's repeated values, such as owners or dates, are laid out once and then found here
    // by their text.
    auto found = texts.find(text);
    if (found != texts.end())
        return *found;
    if (texts.size() >= MostTexts)
        texts.clear();
    LaidOut laid;
    laid.width = metrics.horizontalAdvance(text);
    laid.text.setText(text);
    laid.text.setTextFormat(Qt::PlainText);
    // Laid out ahead for this font; the layout serves as long as the painter draws in the same
    // one, which is why paintText() sets item.font before drawing.
    laid.text.prepare(QTransform(), font);
    return *texts.insert(text, std::move(laid));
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

    // The parts are laid out and drawn from the untouched option, not from item. sizeHint()
    // measures with option.font as well, and the three must agree or a name at its hinted width
    // would be cut.
    const NameLayout layout = nameLayout(option, index);
    const QPalette::ColorGroup group = colorGroup(option);
    const bool selected = option.state & QStyle::State_Selected;
    const RowSymbol symbol = RowSymbol::of(m_table->fileModel()->file(index));
    QColor tint = symbol.accent ? option.palette.color(group, QPalette::Highlight)
                                : secondary(option.palette, group);
    // Selection overrides both tints: an accent symbol would otherwise vanish, its colour being
    // that of the selection behind it.
    if (selected)
        tint = option.palette.color(group, QPalette::HighlightedText);
    paintSymbol(painter, layout.icon, symbol.symbol, tint);
    // The argument paints the white circle and returns the arrow's place, so the circle is down
    // before the arrow goes over it.
    if (symbol.linkBadge)
        paintSymbol(painter, paintLinkBadge(painter, layout.icon), QStringLiteral("arrow.up.right"),
                    Qt::black);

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
    const Measured &font = measured(option.font);
    // The same sum that nameLayout() takes apart, so a part added to one must be added to the
    // other. The mark's room counts only for rows that have a mark.
    const int width = Lead + IconSize + IconGap + textWidth(font.metrics, line) + Trail +
                      (mark(index) ? CompareMark::Width : 0);
    // The taller of the text line and the icon gets 3 pixels above and below: 20 becomes 26.
    const int height = std::max(font.whole.height(), IconSize) + 2 * IconPadY;
    return {width, height};
}

bool FileCellDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                 const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event && view && index.isValid() && index.column() == FileListModel::NameColumn &&
        event->type() == QEvent::ToolTip) {
        const std::optional<ListCompare::Mark> marked = mark(index);
        // The layout is worked out anew, since painting keeps no positions. The event's position
        // and the cell's rectangle are both in the viewport's coordinates. Anywhere off the mark,
        // the base class answers.
        if (marked && nameLayout(option, index).mark.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), ListCompare::text(*marked), view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void FileCellDelegate::paintSymbol(QPainter *painter, const QRect &rect, const QString &symbol,
                                   const QColor &tint) const
{
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The key holds all that shapes the pixels. The scale is part of it, so that a window on a
    // screen with another pixel ratio gets a symbol drawn for that screen.
    const IconKey key{symbol, tint.rgba(), rect.width(), rect.height(), scale};
    auto found = m_symbols.find(key);
    if (found == m_symbols.end()) {
        // The icon as it paints itself into a rectangle of that size, once.
        QPixmap drawn(rect.size() * scale);
        // At scale 2 a 14 by 14 rectangle has 28 by 28 pixels, which this makes count as 14 by 14
        // again, so that the code below works in unscaled coordinates.
        drawn.setDevicePixelRatio(scale);
        drawn.fill(Qt::transparent);
        {
            // The block ends this painter before the pixmap is copied into the cache.
            QPainter onto(&drawn);
            Symbols::icon(symbol, tint)
                .paint(&onto, QRect(QPoint(0, 0), rect.size()), Qt::AlignCenter);
        }
        found = m_symbols.insert(key, drawn);
    }
    painter->drawPixmap(rect.topLeft(), *found);
}
