#pragma once

#include <QColor>
#include <QList>
#include <cstdint>

// The colours a terminal view draws with: the theme's foreground, background and caret, the 16
// basic colours the theme may replace, and xterm's for the other 240 numbers. A cell's colour
// (a TerminalColor value) becomes the colour it is drawn in here.
class TerminalColors {
public:
    TerminalColors();

    void setColors(const QColor &foreground, const QColor &background, const QColor &caret);
    // The 16 basic colours; those not given are xterm's.
    void setAnsiColors(const QList<QColor> &colors);

    const QColor &foreground() const { return m_foreground; }
    const QColor &background() const { return m_background; }
    const QColor &caret() const { return m_caret; }

    // The colour of a cell's foreground (or background): on a reverse-video screen (DECSCNM)
    // the default colours are swapped.
    QColor resolve(uint32_t color, bool foreground, bool reverseVideo) const;

    // xterm's colour for a number (0-255).
    static QColor xterm(int index);

private:
    QColor m_foreground{0xf8, 0xf8, 0xf2};
    QColor m_background{0x28, 0x2a, 0x36};
    QColor m_caret{0xf8, 0xf8, 0xf2};
    QList<QColor> m_ansi;
};
