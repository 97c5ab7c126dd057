/*
 * Paints a sample terminal directly, without child widgets. The layout comes from the font's line
 * height and the constants of the class: swatchRect() places the swatches for painting and also
 * gives sizeHint() its height. A new theme therefore needs just a repaint, while a new font also
 * changes the size asked for. Setting an equal theme or font does nothing.
 */
#include "settings/ui/ThemePreview.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

ThemePreview::ThemePreview(const Theme &theme, const QFont &font, QWidget *parent)
    : QWidget(parent), m_theme(theme), m_font(font)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Qt then doesn't clear the background first, so paintEvent() must cover the whole rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ThemePreview::setTheme(const Theme &theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    update();
}

void ThemePreview::setTerminalFont(const QFont &font)
{
    if (font == m_font)
        return;
    m_font = font;
    updateGeometry();
    update();
}

QColor ThemePreview::color(const QString &hex) const
{
    const Channels channels = Colors::rgb(hex);
    return QColor(channels.red, channels.green, channels.blue);
}

// A colour an outside edit left out of a short list shows black.
QColor ThemePreview::ansi(int index) const
{
    return index < m_theme.ansi.size() ? color(m_theme.ansi.at(index)) : QColor(Qt::black);
}

int ThemePreview::lineHeight() const
{
    return QFontMetrics(m_font).height();
}

// Has to match the first piece() call in paintEvent(): the same text, font and starting corner.
QRect ThemePreview::promptRect() const
{
    const QFontMetrics metrics(m_font);
    return {Padding, Padding, metrics.horizontalAdvance(tr("root@vps")), lineHeight()};
}

// Below two text lines, each followed by a gap. With a line height of 16 the top is 14 + 2 * (16 +
// 4) + 6 = 60, and swatch 3 starts at 14 + 3 * 22 = 80.
QRect ThemePreview::swatchRect(int index) const
{
    const int top = Padding + 2 * (lineHeight() + LineGap) + SwatchTop;
    return {Padding + index * (SwatchWidth + SwatchGap), top, SwatchWidth, SwatchHeight};
}

QSize ThemePreview::sizeHint() const
{
    // QRect::bottom() is the last row inside the rectangle, hence the 1. At a line height of 16
    // this is 69 + 1 + 14 = 84.
    const int height = swatchRect(0).bottom() + 1 + Padding;
    return {Padding * 2 + 16 * SwatchWidth + 15 * SwatchGap, height};
}

QSize ThemePreview::minimumSizeHint() const
{
    return sizeHint();
}

void ThemePreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), color(m_theme.background));
    painter.setFont(m_font);
    const QFontMetrics metrics(m_font);
    const QColor text = color(m_theme.foreground);

    int x = Padding;
    // Draws one piece and moves x past it, so the order of the calls is the order on the line.
    // drawText() takes the baseline, so the ascent is added to the line's top.
    const auto piece = [&](const QString &shown, const QColor &color, int y, int gap) {
        painter.setPen(color);
        painter.drawText(x, y + metrics.ascent(), shown);
        x += metrics.horizontalAdvance(shown) + gap;
    };
    const int first = Padding;
    piece(tr("root@vps"), ansi(2), first, 0);
    piece(tr(":"), text, first, 0);
    piece(tr("~"), ansi(4), first, 0);
    piece(tr("# ls"), text, first, 0);

    x = Padding;
    const int second = first + lineHeight() + LineGap;
    piece(tr("backup/"), ansi(4), second, NameGap);
    piece(tr("deploy.sh"), ansi(2), second, NameGap);
    piece(tr("notes.txt"), text, second, NameGap);
    piece(tr("error.log"), ansi(1), second, NameGap);

    painter.setRenderHint(QPainter::Antialiasing);
    // Without this the swatches would be outlined in the colour of the last text piece.
    painter.setPen(Qt::NoPen);
    for (int index = 0; index < 16; ++index) {
        painter.setBrush(ansi(index));
        painter.drawRoundedRect(QRectF(swatchRect(index)), 3, 3);
    }
}
