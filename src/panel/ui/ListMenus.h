#pragma once

#include "platform/MainThread.h"
#include "platform/Setting.h"
#include "platform/Shortcuts.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <memory>

class Defaults;
class FilePanelState;
class PanelRequests;
class QAbstractButton;
class QMenu;
class QMimeData;

// The parts that the menus of a panel's two lists share, each list with its own settings and
// actions (the More menu's view entries, the commands that go through the clipboard), and the
// filter button of either list's header. Main thread only.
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

// Copy of a list's rows: their data goes to the clipboard; none (no rows) leaves the clipboard
// as it is.
void copy(std::unique_ptr<QMimeData> rows);
// Copy Path: the text goes to the clipboard; an empty one (no rows) leaves it as it is.
void copyText(const QString &text);
// What the clipboard holds, for Paste.
const QMimeData *clipboard();

// Carries out a command of a list's menus for ids, with the list's actions (ServerActions or
// LocalActions): "Copy Path" and "Paste" go through the clipboard, Paste handing its content
// to paste; the actions run every other command.
template <typename Actions>
void perform(Actions &actions, typename Actions::Command command, const QSet<QString> &ids,
             void (Actions::*paste)(const QMimeData *))
{
    QM_ASSERT_MAIN_THREAD();
    if (command == Actions::Command::CopyPath)
        copyText(actions.copyPath(ids));
    else if (command == Actions::Command::Paste)
        (actions.*paste)(clipboard());
    else
        actions.run(command, ids);
}

// "New Folder…" and "New File…" of the server list (server) or of the local list: each asks
// for a name.
void addNewItems(QMenu *menu, PanelRequests &requests, bool server);

// The view entries that end a More menu: "Show Hidden Files", "Folders First" and "Show
// Permissions" of the list's settings; with a list beside the server list, "Compare Folders"
// and "Browse Together"; then "File Settings…".
void addViewToggles(QMenu *menu, FilePanelState &state, Defaults &settings, ViewKeys keys);

} // namespace ListMenus
