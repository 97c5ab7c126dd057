/*
 * Turns the local table's signals into calls on LocalActions, and the entry lists LocalActions
 * gives into menus. Refresh, delete, rename and the primary action go straight to the actions,
 * while copy and paste come through here because they need the system clipboard. Menu items go
 * through perform(), which sends CopyPath and Paste to the clipboard methods and hands other
 * commands to LocalActions::run(). Callbacks stored in menus and in the table hold QPointers,
 * since they may be called after this object or the actions are gone; such a late call has no
 * effect.
 */
#include "panel/ui/LocalMenus.h"

#include "files/ui/ActionMenuItem.h"
#include "files/ui/FileTable.h"
#include "files/ui/QuickLook.h"
#include "kit/ui/SymbolMenu.h"
#include "model/HostStore.h"
#include "panel/FilePanelState.h"
#include "panel/ui/ListMenus.h"
#include "platform/MainThread.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPointer>

LocalMenus::LocalMenus(LocalActions &actions, FilePanelState &state, PanelRequests &requests,
                       Defaults &settings, FileTable *table)
    : QObject(table), m_actions(actions), m_state(state), m_requests(requests), m_settings(settings)
{
    // The direct connection runs fill() inside the table's emit, so the entries are in the menu by
    // the time the emit returns. A queued call would come later, perhaps when the menu is already
    // shown or deleted.
    connect(
        table, &FileTable::rowMenu, this,
        [this](QMenu *menu, const QSet<QString> &ids) {
            fill(menu, m_actions.rowEntries(ids), ids);
        },
        Qt::DirectConnection);
    connect(table, &FileTable::primaryRows, &actions, &LocalActions::openLocal);
    connect(table, &FileTable::deleteRows, &actions, &LocalActions::trash);
    connect(table, &FileTable::copyRows, this, &LocalMenus::copy);
    connect(table, &FileTable::paste, this, &LocalMenus::paste);
    connect(table, &FileTable::refresh, &actions, &LocalActions::refresh);
    connect(table, &FileTable::renameRows, this, [this](const QSet<QString> &ids) {
        m_actions.run(LocalActions::Command::Rename, ids);
    });
    connect(&actions, &LocalActions::previewWanted, this,
            [](const QList<QUrl> &urls) { QuickLook::toggle(urls); });
    // Rows drag out as their files, which file managers and other lists take.
    table->setDragProvider([owner = QPointer<LocalActions>(&actions)](
                               const QList<RemoteFile> &rows) -> std::unique_ptr<QMimeData> {
        return owner ? owner->dragData(rows) : nullptr;
    });

    EmptySpaceMenu::Items items;
    for (const LocalActions::Entry &entry : LocalActions::emptyEntries()) {
        // Copied out of the entry because the list being looped over is a temporary, gone long
        // before the item is chosen.
        const LocalActions::Command command = entry.command;
        items.append({SymbolMenu::literal(entry.title),
                      [menus = QPointer<LocalMenus>(this), command] {
                          if (menus)
                              menus->perform(command, {});
                      },
                      ListMenus::keys(command)});
    }
    table->setEmptyMenu(items);
}

void LocalMenus::fill(QMenu *menu, const QList<LocalActions::Entry> &entries,
                      const QSet<QString> &ids)
{
    for (const LocalActions::Entry &entry : entries) {
        if (entry.command == LocalActions::Command::Separator) {
            menu->addSeparator();
            continue;
        }
        const QString title = SymbolMenu::literal(entry.title);
        if (entry.command == LocalActions::Command::ShowServer) {
            // Built as it opens: the servers may have changed since the menu was made.
            QMenu *servers = menu->addMenu(title);
            servers->setObjectName(QStringLiteral("showServerHere"));
            connect(servers, &QMenu::aboutToShow, servers,
                    [menus = QPointer<LocalMenus>(this), servers] {
                        // The same submenu can open many times; clearing it first keeps the
                        // servers from being listed twice. Without this object or a store it then
                        // stays empty.
                        servers->clear();
                        const HostStore *store = menus ? menus->m_state.inputs().store : nullptr;
                        if (!store)
                            return;
                        for (const LocalActions::ServerChoice &choice :
                             LocalActions::serverChoices(store->grouped())) {
                            servers->addAction(new ActionMenuItem(
                                SymbolMenu::literal(choice.title),
                                [menus, host = choice.host] {
                                    if (menus)
                                        Q_EMIT menus->showServerInstead(host);
                                },
                                servers));
                        }
                    });
            continue;
        }
        // The item keeps its own copies of the command and ids, so it acts on the rows the menu
        // was made for, even if the selection changes while it is open.
        const LocalActions::Command command = entry.command;
        auto *item = new ActionMenuItem(
            title,
            [menus = QPointer<LocalMenus>(this), command, ids] {
                if (menus)
                    menus->perform(command, ids);
            },
            menu);
        item->setEnabled(entry.enabled);
        item->setShortcut(ListMenus::keys(command));
        menu->addAction(item);
    }
}

void LocalMenus::fillMore(QMenu *menu)
{
    // Emptied first, so that a menu filled again on each opening does not collect the entries of
    // earlier ones.
    menu->clear();
    fill(menu, m_actions.moreEntries(), m_state.selection(FilePanelState::Side::Local));
    ListMenus::addViewToggles(menu, m_state, m_settings, ListMenus::localKeys());
}

void LocalMenus::perform(LocalActions::Command command, const QSet<QString> &ids)
{
    // The clipboard is used below, and Qt allows that only on the GUI thread.
    QM_ASSERT_MAIN_THREAD();
    switch (command) {
    case LocalActions::Command::CopyPath:
        copyPath(ids);
        return;
    case LocalActions::Command::Paste:
        paste();
        return;
    default:
        m_actions.run(command, ids);
        return;
    }
}

void LocalMenus::copy(const QSet<QString> &ids)
{
    // No rows: the clipboard keeps what it holds.
    if (std::unique_ptr<QMimeData> data = m_actions.copyLocal(ids))
        QGuiApplication::clipboard()->setMimeData(data.release());
}

void LocalMenus::copyPath(const QSet<QString> &ids)
{
    // An empty text means there is no path to copy; setting it would wipe what the clipboard
    // holds.
    const QString text = m_actions.copyPath(ids);
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void LocalMenus::paste()
{
    // The clipboard keeps ownership of this data and may replace it once the event loop runs
    // again, so the pointer is good only for the length of this call.
    m_actions.pasteLocally(QGuiApplication::clipboard()->mimeData());
}
