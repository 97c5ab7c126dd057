#pragma once

#include "platform/Setting.h"
#include "platform/Shortcuts.h"

#include <QByteArray>

class Defaults;
class FilePanelState;
class PanelRequests;
class QAbstractButton;
class QMenu;

// The parts that the More menus of a panel's two lists share, each list with its own settings,
// and the filter button of either list's header. Main thread only.
namespace ListMenus {

// A list's view settings.
struct ViewKeys {
    const Setting<bool> *hidden;
    const Setting<bool> *foldersFirst;
    const Setting<QByteArray> *columns;
};
// The server list's and the local list's.
ViewKeys serverKeys();
ViewKeys localKeys();

// The key that carries out a command of a list's menus (ServerActions::Command or
// LocalActions::Command) in the list, which its menu entry shows; none for most.
template <typename Command> QKeySequence keys(Command command)
{
    if (command == Command::Refresh)
        return Shortcuts::Refresh;
    if (command == Command::Rename)
        return Shortcuts::Rename;
    return {};
}

// "New Folder…" and "New File…" of the server list (server) or of the local list: each asks
// for a name.
void addNewItems(QMenu *menu, PanelRequests &requests, bool server);

// The view entries that end a More menu: "Show Hidden Files", "Folders First" and "Show
// Permissions" of the list's settings; with a list beside the server list, "Compare Folders"
// and "Browse Together"; then "File Settings…".
void addViewToggles(QMenu *menu, FilePanelState &state, Defaults &settings, ViewKeys keys);

} // namespace ListMenus
