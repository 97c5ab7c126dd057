/*
 * Draws a one- or two-line title button and works out the room it needs. setTexts() stores the
 * cleaned lines, sizeHint() and minimumSizeHint() measure them for the layout, and paintEvent()
 * shortens them to the width actually given. Sizing and painting share the padding constants, the
 * two derived fonts and chevronSize(), so a change to one side must be made in the other. Enter
 * and leave events set the hover flag, which affects painting alone.
 */
#include "terminal/ui/TitleButton.h"

#include "kit/ui/SchemePalette.h"
#include "kit/ui/Symbols.h"
#include "terminal/TerminalTitles.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
constexpr int TitlePadX = 6;
constexpr int TitlePadY = 2;
constexpr int TitleSpacing = 4;
constexpr qreal Radius = 6;
// The narrowest the title may be squeezed to before the toolbar hides items.
constexpr int MinimumText = 48;
// Fill of the background while hovered: the text colour, faintly.
constexpr qreal FillAlpha = 0.1;
} // namespace

TitleButton::TitleButton(QWidget *parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    // Reachable with the Tab key, but a click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
    // The width may shrink as far as minimumSizeHint(); the height stays at that of the hint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setToolTip(tr("Edit Server…"));
    setAccessibleDescription(tr("Edit Server…"));
}

QFont TitleButton::titleFont(const QFont &base)
{
    QFont font = base;
    font.setBold(true);
    return font;
}

QFont TitleButton::subtitleFont(const QFont &base)
{
    QFont font = base;
    // A font set in pixels reports a point size of -1, so its pixel size is reduced instead, never
    // below 1.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() - 1);
    else
        font.setPixelSize(std::max(1, font.pixelSize() - 1));
    return font;
}

void TitleButton::setTexts(const QString &title, const QString &subtitle)
{
    // Cleaned before comparing, so texts that differ just in what the cleaning removes cause no
    // new layout or repaint.
    const QString first = TerminalTitles::title(title);
    const QString second = TerminalTitles::title(subtitle);
    if (first == m_title && second == m_subtitle)
        return;
    m_title = first;
    m_subtitle = second;
    setText(first);
    setAccessibleName(first);
    updateGeometry();
    update();
}

QSize TitleButton::chevronSize() const
{
    // The chevron at the size of small caption text.
    const int side = std::max(8, QFontMetrics(subtitleFont(font())).height() * 2 / 3);
    return QSize(side, side);
}

QSize TitleButton::sizeHint() const
{
    // Letters take fractions of a pixel: a width rounded down would shorten the line it was
    // measured for.
    const QFontMetricsF first(titleFont(font()));
    const QFontMetricsF second(subtitleFont(font()));
    qreal advance = first.horizontalAdvance(m_title);
    int height = QFontMetrics(titleFont(font())).height();
    if (!m_subtitle.isEmpty()) {
        advance = std::max(advance, second.horizontalAdvance(m_subtitle));
        height += QFontMetrics(subtitleFont(font())).height();
    }
    const int width = int(std::ceil(advance));
    const QSize chevron = chevronSize();
    return QSize(TitlePadX + width + TitleSpacing + chevron.width() + TitlePadX,
                 TitlePadY + std::max(height, chevron.height()) + TitlePadY);
}

QSize TitleButton::minimumSizeHint() const
{
    const QSize full = sizeHint();
    // Takes the text's share back out of the full width and caps it at MinimumText: 127 with 101
    // of text becomes 127 - 101 + 48 = 74. A text narrower than 48 keeps its full width.
    const int text = full.width() - 2 * TitlePadX - TitleSpacing - chevronSize().width();
    return QSize(full.width() - text + std::min(text, MinimumText), full.height());
}

int TitleButton::textWidth() const
{
    // The reverse of the sum in sizeHint(): a width of 127 leaves 101 for the text. A button
    // narrower than its padding and chevron gets 0, not a negative width.
    return std::max(0, width() - 2 * TitlePadX - TitleSpacing - chevronSize().width());
}

QString TitleButton::shownTitle() const
{
    return QFontMetrics(titleFont(font())).elidedText(m_title, Qt::ElideRight, textWidth());
}

QString TitleButton::shownSubtitle() const
{
    return QFontMetrics(subtitleFont(font())).elidedText(m_subtitle, Qt::ElideRight, textWidth());
}

void TitleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    if (m_hovering) {
        QColor fill = pal.color(QPalette::WindowText);
        fill.setAlphaF(FillAlpha);
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()), Radius, Radius);
        painter.fillPath(background, fill);
    }

    const QSize chevron = chevronSize();
    const QRect content = rect().adjusted(TitlePadX, TitlePadY, -TitlePadX, -TitlePadY);
    const int textWidth = this->textWidth();
    const QFont first = titleFont(font());
    const QFont second = subtitleFont(font());
    const QFontMetrics firstMetrics(first);
    const QFontMetrics secondMetrics(second);
    const int textHeight =
        firstMetrics.height() + (m_subtitle.isEmpty() ? 0 : secondMetrics.height());
    // Centres the block of one or two lines vertically, so a lone title sits in the middle.
    int y = content.top() + (content.height() - textHeight) / 2;

    painter.setFont(first);
    painter.setPen(
        pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QString title = shownTitle();
    painter.drawText(QRect(content.left(), y, textWidth, firstMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    // Tracks the wider of the drawn lines, after shortening, so that the chevron follows the
    // visible text and not the button's right edge.
    int used = firstMetrics.horizontalAdvance(title);
    y += firstMetrics.height();
    if (!m_subtitle.isEmpty()) {
        painter.setFont(second);
        painter.setPen(SchemePalette::secondary(pal, QPalette::WindowText));
        const QString subtitle = shownSubtitle();
        painter.drawText(QRect(content.left(), y, textWidth, secondMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, subtitle);
        used = std::max(used, secondMetrics.horizontalAdvance(subtitle));
    }

    if (m_hovering) {
        // Capped at textWidth, which keeps the chevron inside the room reserved for it.
        const QRect place(content.left() + std::min(used, textWidth) + TitleSpacing,
                          content.top() + (content.height() - chevron.height()) / 2,
                          chevron.width(), chevron.height());
        Symbols::icon(QStringLiteral("chevron.down"),
                      SchemePalette::secondary(pal, QPalette::WindowText))
            .paint(&painter, place);
    }
}

void TitleButton::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    // A repaint is enough here, because the size hints don't depend on hovering.
    update();
}

void TitleButton::enterEvent(QEnterEvent *event)
{
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void TitleButton::leaveEvent(QEvent *event)
{
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void TitleButton::changeEvent(QEvent *event)
{
    // Both line fonts are derived from font() at each use, so nothing stored needs renewing, but
    // the size hints change with it.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    QAbstractButton::changeEvent(event);
}
