/*
 * Turns the list model's roles into row heights, drawing, clicks and tooltips. layout() is the one
 * place that decides where a server row's parts go: paintServer() draws into its rectangles, while
 * editorEvent() and helpEvent() test the pointer against them, so a change there moves picture and
 * click areas together. sizeHint() measures with the same fonts and button size, which keeps the
 * parts inside the height it asks for. m_pressed carries a button press from editorEvent() to the
 * next paint and on to the release.
 */
#include "app/ui/ServerRowDelegate.h"

#include "app/ServerList.h"
#include "app/ServerListModel.h"
#include "kit/ui/SchemePalette.h"
#include "kit/ui/Symbols.h"
#include "model/Host.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

namespace {
// Space above and below a row's parts, and at its two ends.
constexpr int PadY = 4;
constexpr int PadX = 10;
constexpr int Spacing = 8;
// Between the title and its dot.
constexpr int TitleSpacing = 6;
constexpr int RowSymbolSize = 18;
constexpr int ChevronSize = 10;
constexpr int GroupPadY = 5;

QFont titleFont(const QFont &base)
{
    QFont font = base;
    font.setBold(true);
    return font;
}

// A font set in pixels reports a point size of -1, so that case shrinks the pixel size instead. 13
// points become 11.5, while 7 points stop at the floor of 6 rather than 5.5.
QFont rowCaptionFont(const QFont &base)
{
    QFont font = base;
    if (font.pointSizeF() > 0)
        font.setPointSizeF(std::max(6.0, font.pointSizeF() - 1.5));
    else
        font.setPixelSize(std::max(6, font.pixelSize() - 2));
    return font;
}

// The colour of a server colour key in the palette's appearance; none for no colour.
std::optional<QColor> keyColor(const QString &key, const QPalette &palette)
{
    // A throwaway Host is filled in just to ask it, so that the mapping from key to colour stays
    // in Host::accentColor().
    Host host;
    host.color = key;
    return host.accentColor(SchemePalette::isDark(palette));
}

bool isGroup(const QModelIndex &index)
{
    return index.data(ServerListModel::IsGroupRole).toBool();
}

// Asked for group rows only. A group without a header gets no height, is not painted and ignores
// clicks.
bool hasHeader(const QModelIndex &index)
{
    return index.data(ServerListModel::HasHeaderRole).toBool();
}
} // namespace

ServerRowDelegate::ServerRowDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

// The style adds its own frame and margins to the text, so the size follows the platform's look.
// The label and the font metrics must stay the same as those paintServer() gives the button, or
// the text may not fit.
QSize ServerRowDelegate::buttonSize(const QStyleOptionViewItem &option) const
{
    QStyleOptionButton button;
    button.text = tr("Connect");
    button.fontMetrics = option.fontMetrics;
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    const QSize text = option.fontMetrics.size(Qt::TextShowMnemonic, button.text);
    return style->sizeFromContents(QStyle::CT_PushButton, &button, text, option.widget);
}

ServerRowDelegate::Layout ServerRowDelegate::layout(const QStyleOptionViewItem &option,
                                                    const QModelIndex &index) const
{
    Layout result;
    // A group row gets empty rectangles throughout, as it has none of these parts.
    if (isGroup(index))
        return result;
    const QRect row = option.rect;
    const QFontMetrics titleMetrics(titleFont(option.font));
    const QFontMetrics captionMetrics(rowCaptionFont(option.font));

    const QSize button = buttonSize(option);
    // QRect::right() is the last pixel inside, hence the + 1. In a row from 0 with width 300,
    // right() is 299, and a button 80 wide starts at 299 - 10 - 80 + 1 = 210 and ends at 289,
    // leaving 10 pixels free.
    result.button = QRect(QPoint(row.right() - PadX - button.width() + 1,
                                 row.top() + (row.height() - button.height()) / 2),
                          button);
    result.symbol = QRect(row.left() + PadX, row.top() + (row.height() - RowSymbolSize) / 2,
                          RowSymbolSize, RowSymbolSize);

    // In the same row the symbol covers 10 to 27, so the text starts at 27 + 1 + 8 = 36 and must
    // end before 210 - 8 = 202.
    const int textLeft = result.symbol.right() + 1 + Spacing;
    const int textRight = result.button.left() - Spacing;
    const int textHeight = titleMetrics.height() + captionMetrics.height();
    const int top = row.top() + (row.height() - textHeight) / 2;
    // What counts is whether the role has a value, not which: false still gives a dot, and only an
    // invalid value, for a state not known, gives none.
    const bool dot = index.data(ServerListModel::ReachableRole).isValid();
    const int dotRoom = dot ? TitleSpacing + DotSize : 0;
    const QString title = ServerList::plainLine(index.data(ServerListModel::TitleRole).toString());
    // Rounded up with a pixel to spare: at exactly its width a text may still be elided.
    const int natural =
        int(std::ceil(QFontMetricsF(titleFont(option.font)).horizontalAdvance(title))) + 1;
    // The dot's room is taken off first, so that a long title is cut and the dot stays clear of
    // the button. With 166 pixels between 36 and 202 and 13 for the dot, a title of 200 gets 153;
    // one of 60 keeps its 60, and its dot starts at 36 + 60 + 6 = 102. A row too narrow for text
    // gives 0, not a negative width.
    const int titleWidth = std::max(0, std::min(natural, textRight - textLeft - dotRoom));
    result.title = QRect(textLeft, top, titleWidth, titleMetrics.height());
    if (dot)
        result.dot = QRect(result.title.right() + 1 + TitleSpacing,
                           top + (titleMetrics.height() - DotSize) / 2, DotSize, DotSize);
    // The address runs the full width up to the button, since the dot stands on the title's line
    // only.
    result.address = QRect(textLeft, result.title.bottom() + 1, std::max(0, textRight - textLeft),
                           captionMetrics.height());
    return result;
}

// Only the height is worked out; the width is given as 0, and layout() fits the parts into
// whatever width the row gets.
QSize ServerRowDelegate::sizeHint(const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    if (isGroup(index)) {
        // The unnamed group has no header: its servers follow without a row of its own.
        if (!hasHeader(index))
            return QSize(0, 0);
        return QSize(0, QFontMetrics(titleFont(option.font)).height() + 2 * GroupPadY);
    }
    const int text = QFontMetrics(titleFont(option.font)).height() +
                     QFontMetrics(rowCaptionFont(option.font)).height();
    // The taller of the two text lines and the button decides. Texts of 16 and 13 make 29, so a
    // button of 32 wins and the row is 32 + 2 * 4 = 40 high.
    return QSize(0, std::max(text, buttonSize(option).height()) + 2 * PadY);
}

void ServerRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    if (isGroup(index))
        paintGroup(painter, option, index);
    else
        paintServer(painter, option, index);
}

void ServerRowDelegate::paintGroup(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    if (!hasHeader(index) || option.rect.height() <= 0)
        return;
    // The painter is shared with the other rows, so font, pen and brush are put back at the end.
    painter->save();
    const QRect row = option.rect;
    const bool expanded = index.data(ServerListModel::ExpandedRole).toBool();
    const QColor color = SchemePalette::secondary(option.palette, QPalette::Text);
    const QRect chevron(row.left() + PadX, row.top() + (row.height() - ChevronSize) / 2,
                        ChevronSize, ChevronSize);
    Symbols::icon(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                  color)
        .paint(painter, chevron);
    const QFont font = titleFont(option.font);
    painter->setFont(font);
    painter->setPen(color);
    // The name ends PadX before the row's right edge. In a row from 0 with width 300 the chevron
    // ends at 19, and the text starts at 28 with width 299 - 10 - 19 - 8 = 262, so its last pixel
    // is 289.
    const QRect text(chevron.right() + 1 + Spacing, row.top(),
                     std::max(0, row.right() - PadX - chevron.right() - Spacing), row.height());
    // The group's name as it is stored, on one line.
    const QString name = ServerList::plainLine(index.data(ServerListModel::GroupRole).toString());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetrics(font).elidedText(name, Qt::ElideRight, text.width()));
    painter->restore();
}

void ServerRowDelegate::paintServer(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    painter->save();
    QStyleOptionViewItem background = option;
    // Fills in the text and icon from the index as well; both are cleared again because this
    // option is only for the row's background, and the parts are drawn one by one below.
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);

    const Layout parts = layout(option, index);
    const QPalette &palette = option.palette;
    const QColor faint = SchemePalette::secondary(palette, QPalette::Text);

    const std::optional<QColor> accent =
        keyColor(index.data(ServerListModel::ColorKeyRole).toString(), palette);
    const QString symbol = index.data(ServerListModel::SymbolRole).toString();
    Symbols::icon(symbol.isEmpty() ? QStringLiteral("server.rack") : symbol, accent.value_or(faint))
        .paint(painter, parts.symbol);

    const QFont title = titleFont(option.font);
    painter->setFont(title);
    painter->setPen(palette.color(QPalette::Text));
    const QString titleText =
        ServerList::plainLine(index.data(ServerListModel::TitleRole).toString());
    painter->drawText(
        parts.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetrics(title).elidedText(titleText, Qt::ElideRight, parts.title.width()));

    if (!parts.dot.isEmpty()) {
        const bool reachable = index.data(ServerListModel::ReachableRole).toBool();
        // Green and red go through the same keys as the server colours, to suit a light or dark
        // palette; the plain Qt colours step in when a key gives none.
        const QColor dot =
            keyColor(reachable ? QStringLiteral("green") : QStringLiteral("red"), palette)
                .value_or(reachable ? QColor(Qt::green) : QColor(Qt::red));
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(dot);
        painter->drawEllipse(parts.dot);
    }

    const QFont caption = rowCaptionFont(option.font);
    painter->setFont(caption);
    painter->setPen(faint);
    const QString address =
        ServerList::plainLine(index.data(ServerListModel::AddressLineRole).toString());
    painter->drawText(
        parts.address, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetrics(caption).elidedText(address, Qt::ElideRight, parts.address.width()));

    QStyleOptionButton button;
    // Has to come before the assignments below: it copies the whole view's rectangle, palette and
    // state, which the button then replaces with its own.
    if (widget)
        button.initFrom(widget);
    button.rect = parts.button;
    button.text = tr("Connect");
    button.palette = palette;
    button.fontMetrics = option.fontMetrics;
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    // The validity check matters, as an empty persistent index equals any invalid index.
    if (m_pressed.isValid() && m_pressed == index)
        button.state |= QStyle::State_Sunken;
    // The painter still holds the caption font here; the button's label goes back to the row's
    // font, which buttonSize() measured.
    painter->setFont(option.font);
    style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
    painter->restore();
}

bool ServerRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint at = mouse->position().toPoint();
    auto *widget = const_cast<QWidget *>(option.widget);

    // Only a left-button release toggles, through the model's setData(). The double-click event is
    // claimed without toggling anything itself.
    if (isGroup(index)) {
        // A click on a header opens or closes its group.
        if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton &&
            hasHeader(index)) {
            model->setData(index, !index.data(ServerListModel::ExpandedRole).toBool(),
                           ServerListModel::ExpandedRole);
            return true;
        }
        return type == QEvent::MouseButtonDblClick;
    }

    const bool onButton = layout(option, index).button.contains(at);
    switch (type) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton || !onButton)
            return false;
        // A persistent index follows its row when others are inserted or removed before the
        // release, and turns invalid when the row itself goes.
        m_pressed = index;
        if (widget)
            widget->update(option.rect);
        return true;
    case QEvent::MouseButtonRelease: {
        // A click needs press and release on the same row's button; sliding off before letting go
        // cancels it. This is worked out before m_pressed is cleared.
        const bool clicked = m_pressed.isValid() && m_pressed == index && onButton &&
                             mouse->button() == Qt::LeftButton;
        const bool wasPressed = m_pressed.isValid();
        // Cleared before the signal goes out, so that whatever connectClicked() sets off finds no
        // button pressed.
        m_pressed = QPersistentModelIndex();
        if (wasPressed && widget)
            widget->update(option.rect);
        if (clicked)
            Q_EMIT connectClicked(index);
        // A release that ends a button press is claimed even when it was no click.
        return wasPressed;
    }
    default:
        // A double-click on the button is its second click, not a second connection.
        return onButton;
    }
}

bool ServerRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                  const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip && !isGroup(index)) {
        const QRect dot = layout(option, index).dot;
        // A little room around the 7-point dot, so that it can be found with the pointer.
        if (!dot.isEmpty() && dot.adjusted(-3, -3, 3, 3).contains(event->pos())) {
            QToolTip::showText(event->globalPos(),
                               index.data(ServerListModel::ReachableTextRole).toString(),
                               view ? view->viewport() : nullptr, dot);
            return true;
        }
        // Elsewhere on a server row an old tip is taken down, and returning true keeps the base
        // class from showing one of its own.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
