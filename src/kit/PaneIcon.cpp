/*
 * Supplies the colours and ready-made icons for panes. One private palette feeds both ways in:
 * tint() maps a Tint to its colour, and each preset function pairs a symbol name with a palette
 * colour directly, without going through tint(). Changing a palette entry therefore changes the
 * tint and the presets that use it together.
 */
#include "kit/PaneIcon.h"

namespace {

// The desktop's usual bright system colours, light variants.
namespace Palette {
// Red, green and blue from 0 to 255, with alpha left at its opaque default. The preset macro uses
// these names, so renaming one means changing the preset lines as well as tint().
const QColor gray(0x8e, 0x8e, 0x93);
const QColor blue(0x00, 0x7a, 0xff);
const QColor red(0xff, 0x3b, 0x30);
const QColor brown(0xa2, 0x84, 0x5e);
const QColor purple(0xaf, 0x52, 0xde);
const QColor pink(0xff, 0x2d, 0x55);
const QColor indigo(0x58, 0x56, 0xd6);
const QColor cyan(0x32, 0xad, 0xe6);
const QColor mint(0x00, 0xc7, 0xbe);
const QColor teal(0x30, 0xb0, 0xc7);
const QColor green(0x34, 0xc7, 0x59);
const QColor orange(0xff, 0x95, 0x00);
const QColor yellow(0xff, 0xcc, 0x00);
} // namespace Palette

} // namespace

QColor PaneIcon::tint(Tint tint)
{
    // There is no default label, so a compiler that checks switches over enums can point out a
    // Tint left without a case.
    switch (tint) {
    case Tint::Gray:
        return Palette::gray;
    case Tint::Blue:
        return Palette::blue;
    case Tint::Red:
        return Palette::red;
    case Tint::Brown:
        return Palette::brown;
    case Tint::Purple:
        return Palette::purple;
    case Tint::Pink:
        return Palette::pink;
    case Tint::Indigo:
        return Palette::indigo;
    case Tint::Cyan:
        return Palette::cyan;
    case Tint::Mint:
        return Palette::mint;
    case Tint::Teal:
        return Palette::teal;
    case Tint::Green:
        return Palette::green;
    case Tint::Orange:
        return Palette::orange;
    case Tint::Yellow:
        return Palette::yellow;
    }
    // Reached only by a value that matches no case, such as one cast from an integer. Without this
    // return the function would run off its end, which is undefined behaviour.
    return Palette::gray;
}

// Each preset is made once, on first use.
#define QUILLMERE_PANE_ICON(name, symbolName, color)                                               \
    const PaneIcon &PaneIcon::name()                                                               \
    {                                                                                              \
        static const PaneIcon icon{QStringLiteral(symbolName), Palette::color};                    \
        return icon;                                                                               \
    }

// Expands to PaneIcon::general(), which returns an icon of "gearshape.fill" and Palette::gray.
// Each line becomes a whole function definition, so it takes no semicolon, and its last argument
// must name a Palette constant. The icon is a function-local static, so the returned reference
// stays valid after the call and repeated calls give the same object.
QUILLMERE_PANE_ICON(general, "gearshape.fill", gray)
QUILLMERE_PANE_ICON(permissions, "hand.raised.fill", blue)
QUILLMERE_PANE_ICON(keyboardShortcuts, "command", gray)
QUILLMERE_PANE_ICON(notifications, "bell.fill", red)
QUILLMERE_PANE_ICON(awake, "cup.and.saucer.fill", brown)
QUILLMERE_PANE_ICON(search, "magnifyingglass", blue)
QUILLMERE_PANE_ICON(display, "display", blue)
QUILLMERE_PANE_ICON(keyboard, "keyboard", gray)
QUILLMERE_PANE_ICON(mouse, "computermouse.fill", gray)
QUILLMERE_PANE_ICON(pointer, "cursorarrow", purple)
QUILLMERE_PANE_ICON(sound, "speaker.wave.2.fill", pink)
QUILLMERE_PANE_ICON(apps, "square.grid.3x3.fill", indigo)
QUILLMERE_PANE_ICON(windows, "macwindow", cyan)
QUILLMERE_PANE_ICON(dock, "dock.rectangle", mint)
QUILLMERE_PANE_ICON(files, "folder.fill", blue)
QUILLMERE_PANE_ICON(downloads, "arrow.down.circle.fill", green)
QUILLMERE_PANE_ICON(music, "music.note", pink)
QUILLMERE_PANE_ICON(contacts, "person.crop.circle.fill", brown)
QUILLMERE_PANE_ICON(calendar, "calendar", red)
QUILLMERE_PANE_ICON(reminders, "checklist", orange)
QUILLMERE_PANE_ICON(notes, "note.text", yellow)
QUILLMERE_PANE_ICON(photos, "photo.on.rectangle", purple)
QUILLMERE_PANE_ICON(maps, "map.fill", green)
QUILLMERE_PANE_ICON(messages, "message.fill", green)
QUILLMERE_PANE_ICON(weather, "cloud.sun.fill", cyan)
// Three stars in a cluster.
QUILLMERE_PANE_ICON(ai, "sparkles", pink)

#undef QUILLMERE_PANE_ICON
