#pragma once

#include <QString>
#include <functional>

class QMenu;
class QMenuBar;
class QObject;
class QWidget;

// A standard menu bar for a window: the application menu (About, Settings…, Quit), Edit (Undo,
// Redo, Cut, Copy, Paste, Select All) and Window (Minimize, Close). The Edit items act on the
// window's focus widget through EditTarget, and are enabled only while it can take them; the
// Window items act on the active window.
namespace MainMenu {
QMenuBar *make(const QString &appName, std::function<void()> settings, std::function<void()> about,
               QWidget *parent = nullptr);

// Keeps an Edit menu in step with what its items act on: changed is called whenever that may
// have changed (the keyboard focus moved, the menu is about to open, or a key of one of its
// items was pressed in its window and is about to be matched), so an item's key acts exactly
// while its item is enabled. It is called until the menu or context goes.
void followEdits(QMenu *edit, const QObject *context, std::function<void()> changed);
} // namespace MainMenu
