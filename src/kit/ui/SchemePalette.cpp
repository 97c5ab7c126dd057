/*
 * Supplies two application palettes and derives two things from any palette: whether it is dark,
 * and a fainter version of one of its text colours. Each palette is built on the first call, kept
 * in a function-local static and handed out by value, so a caller may change its copy.
 */
#include "kit/ui/SchemePalette.h"

#include <QStyle>
#include <QStyleFactory>
#include <memory>

QPalette SchemePalette::light()
{
    static const QPalette palette = [] {
        // The factory hands over ownership, so the style is deleted once its palette has been
        // copied. When Fusion cannot be created, a palette is derived from one light grey instead.
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        return fusion ? fusion->standardPalette() : QPalette(QColor(0xef, 0xef, 0xef));
    }();
    return palette;
}

QPalette SchemePalette::dark()
{
    static const QPalette palette = [] {
        const QColor window(0x30, 0x30, 0x30);
        const QColor base(0x24, 0x24, 0x24);
        const QColor text(0xf0, 0xf0, 0xf0);
        const QColor dimmed(0x80, 0x80, 0x80);
        QPalette p(window);
        p.setColor(QPalette::Window, window);
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::Base, base);
        p.setColor(QPalette::AlternateBase, QColor(0x2c, 0x2c, 0x2c));
        p.setColor(QPalette::ToolTipBase, window);
        p.setColor(QPalette::ToolTipText, text);
        p.setColor(QPalette::PlaceholderText, dimmed);
        p.setColor(QPalette::Text, text);
        p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
        p.setColor(QPalette::ButtonText, text);
        p.setColor(QPalette::BrightText, Qt::white);
        p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
        p.setColor(QPalette::Midlight, QColor(0x44, 0x44, 0x44));
        p.setColor(QPalette::Mid, QColor(0x28, 0x28, 0x28));
        p.setColor(QPalette::Dark, QColor(0x1c, 0x1c, 0x1c));
        p.setColor(QPalette::Shadow, Qt::black);
        p.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
        p.setColor(QPalette::HighlightedText, Qt::white);
        p.setColor(QPalette::Link, QColor(0x62, 0xa0, 0xea));
        p.setColor(QPalette::LinkVisited, QColor(0xc0, 0x61, 0xcb));
        // Setting a role without a group writes all colour groups, so these Disabled colours must
        // come after the assignments above or they would be overwritten.
        for (const QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            p.setColor(QPalette::Disabled, role, dimmed);
        }
        return p;
    }();
    return palette;
}

QPalette SchemePalette::of(bool dark)
{
    return dark ? SchemePalette::dark() : light();
}

bool SchemePalette::isDark(const QPalette &palette)
{
    // Lightness runs from 0 to 255: the dark window 0x30 gives 48, the light fallback 0xef gives
    // 239.
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor SchemePalette::secondary(const QPalette &palette, QPalette::ColorRole role)
{
    QColor color = palette.color(role);
    // Scaled rather than set, so a colour that is already translucent still gets fainter: 1.0
    // becomes 0.6, 0.5 becomes 0.3.
    color.setAlphaF(color.alphaF() * 0.6);
    return color;
}
