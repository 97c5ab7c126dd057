#pragma once

#include <functional>

class QMenu;
class QObject;

// What the windows' menu bars share.
namespace MainMenu {
// Keeps an Edit menu in step with what its items act on: changed is called whenever that may
// have changed (the keyboard focus moved, the menu is about to open, or a key of one of its
// items was pressed in its window and is about to be matched), so an item's key acts exactly
// while its item is enabled. It is called until the menu or context goes.
void followEdits(QMenu *edit, const QObject *context, std::function<void()> changed);
} // namespace MainMenu
