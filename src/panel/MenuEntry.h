#pragma once

#include <QString>

// One entry of a list's menu, for the list's own commands; a separator (the Separator
// command) has no title.
template <typename Command> struct MenuEntry {
    Command command = Command::Separator;
    QString title;
    bool enabled = true;
    friend bool operator==(const MenuEntry &, const MenuEntry &) = default;
};
