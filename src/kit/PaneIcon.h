#pragma once

#include <QColor>
#include <QString>

// The small coloured badge of a settings pane: a symbol name (looked up in the one symbol map
// when drawn) on a rounded square of one colour. The presets cover the usual kinds of panes.
struct PaneIcon {
    QString symbol;
    QColor color;

    bool operator==(const PaneIcon &) const = default;

    // The desktop's bright system colours that badges are drawn on.
    enum class Tint {
        Gray,
        Blue,
        Red,
        Brown,
        Purple,
        Pink,
        Indigo,
        Cyan,
        Mint,
        Teal,
        Green,
        Orange,
        Yellow
    };
    static QColor tint(Tint tint);

    static const PaneIcon &general();
    static const PaneIcon &permissions();
    static const PaneIcon &keyboardShortcuts();
    static const PaneIcon &notifications();
    static const PaneIcon &awake();
    static const PaneIcon &search();
    static const PaneIcon &display();
    static const PaneIcon &keyboard();
    static const PaneIcon &mouse();
    static const PaneIcon &pointer();
    static const PaneIcon &sound();
    static const PaneIcon &apps();
    static const PaneIcon &windows();
    static const PaneIcon &dock();
    static const PaneIcon &files();
    static const PaneIcon &downloads();
    static const PaneIcon &music();
    static const PaneIcon &contacts();
    static const PaneIcon &calendar();
    static const PaneIcon &reminders();
    static const PaneIcon &notes();
    static const PaneIcon &photos();
    static const PaneIcon &maps();
    static const PaneIcon &messages();
    static const PaneIcon &weather();
    static const PaneIcon &ai();
};
