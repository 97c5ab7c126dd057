#pragma once

#include <QString>
#include <functional>

class QMenuBar;
class QWidget;

// A standard menu bar for a window: the application menu (About, Settings…, Quit), Edit (Undo,
// Redo, Cut, Copy, Paste, Select All) and Window (Minimize, Close). The Edit items act on the
// focused widget through its slot of the same name (undo(), copy(), …) when it has one; the
// Window items on the active window.
namespace MainMenu {
QMenuBar *make(const QString &appName, std::function<void()> settings, std::function<void()> about,
               QWidget *parent = nullptr);
// The Edit items' routing: calls the focused widget's slot of that name (undo, cut, copy,
// paste, selectAll, …) when it has one without arguments.
void toFocused(const char *slot);
// Delete: the focused widget gets the Delete key, as if typed.
void deleteInFocused();
} // namespace MainMenu
