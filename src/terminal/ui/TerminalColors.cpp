/*
 * Turns a cell's colour value into the QColor it is drawn in. Default colours come from the theme,
 * RGB values pass straight through, and numbers below 16 use the replaceable m_ansi, higher ones
 * xterm's palette.
 */
#include "terminal/ui/TerminalColors.h"

#include "vt/TerminalCell.h"
#include "vt/TerminalPalette.h"

namespace {

QList<QColor> xtermColors()
{
    static const QList<QColor> basic = [] {
        QList<QColor> colors;
        for (int index = 0; index < 16; ++index)
            colors << TerminalColors::xterm(index);
        return colors;
    }();
    return basic;
}

} // namespace

TerminalColors::TerminalColors() : m_ansi(xtermColors()) {}

QColor TerminalColors::xterm(int index)
{
    const uint32_t color = TerminalPalette::xterm(index);
    return {TerminalColor::red(color), TerminalColor::green(color), TerminalColor::blue(color)};
}

void TerminalColors::setColors(const QColor &foreground, const QColor &background,
                               const QColor &caret)
{
    m_foreground = foreground;
    m_background = background;
    m_caret = caret;
}

void TerminalColors::setAnsiColors(const QList<QColor> &colors)
{
    // Starting from xterm's 16 again drops an earlier theme's colours: with 8 given, 8 to 15 are
    // xterm's.
    m_ansi = xtermColors();
    for (int i = 0; i < qMin(16, int(colors.size())); ++i)
        m_ansi[i] = colors.at(i);
}

QColor TerminalColors::resolve(uint32_t color, bool foreground, bool reverseVideo) const
{
    // The two flags differing picks the foreground: a cell's background on a reversed screen gets
    // m_foreground.
    if (TerminalColor::isDefault(color))
        return foreground != reverseVideo ? m_foreground : m_background;
    if (TerminalColor::isRgb(color))
        return {TerminalColor::red(color), TerminalColor::green(color), TerminalColor::blue(color)};
    const int index = TerminalColor::index(color);
    return index < 16 ? m_ansi.value(index) : xterm(index);
}
