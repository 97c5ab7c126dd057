#pragma once

#include "model/Theme.h"

#include <QFont>
#include <QWidget>

// A small picture of a terminal in a theme and font: a prompt with a command, a listing of
// four names in their colours, and the sixteen ANSI colours as swatches, on the theme's
// background. Line spacing, transparency and blur are left out.
class ThemePreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int Padding = 14;
    static constexpr int LineGap = 4;
    static constexpr int NameGap = 12;
    static constexpr int SwatchGap = 4;
    static constexpr int SwatchWidth = 18;
    static constexpr int SwatchHeight = 10;
    static constexpr int SwatchTop = 6;

    ThemePreview(const Theme &theme, const QFont &font, QWidget *parent = nullptr);

    void setTheme(const Theme &theme);
    void setTerminalFont(const QFont &font);
    const Theme &theme() const { return m_theme; }
    const QFont &terminalFont() const { return m_font; }

    // Where swatch `index` (0 to 15) is drawn.
    QRect swatchRect(int index) const;
    // Where the first piece of the prompt ("root@vps") is drawn.
    QRect promptRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor color(const QString &hex) const;
    QColor ansi(int index) const;
    int lineHeight() const;

    Theme m_theme;
    QFont m_font;
};
