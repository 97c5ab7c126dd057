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
} // namespace MainMenu
