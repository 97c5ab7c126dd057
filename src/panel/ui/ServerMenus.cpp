/*
 * Connects a file table's signals to the server actions and fills its menus from the entries those
 * actions supply. A chosen entry goes through perform(), which handles the two clipboard commands
 * here and passes the others to ServerActions::run(). Keys pressed in the table take shorter ways,
 * straight to the actions or to copy() and paste(). Callbacks kept by menu items hold a QPointer
 * to this object and do nothing once it has gone.
 */
#include "panel/ui/ServerMenus.h"

#include "files/ui/ActionMenuItem.h"
#include "files/ui/FileTable.h"
#include "kit/ui/FolderDialog.h"
#include "kit/ui/SymbolMenu.h"
#include "panel/ui/ListMenus.h"
#include "platform/MainThread.h"
#include "platform/ui/ApplicationChooser.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPointer>

ServerMenus::ServerMenus(ServerActions &actions, FileTable *table)
    : QObject(table), m_actions(actions), m_table(table)
{
    // Direct, so that the entries are in the menu before the code that emitted the signal goes on.
    connect(
        table, &FileTable::rowMenu, this,
        [this](QMenu *menu, const QSet<QString> &ids) {
            fill(menu, m_actions.rowEntries(ids), ids);
        },
        Qt::DirectConnection);
    connect(table, &FileTable::primaryRows, &actions, &ServerActions::primary);
    connect(table, &FileTable::deleteRows, &actions, &ServerActions::askDelete);
    connect(table, &FileTable::copyRows, this, &ServerMenus::copy);
    connect(table, &FileTable::paste, this, &ServerMenus::paste);
    connect(table, &FileTable::refresh, this,
            [this] { m_actions.run(ServerActions::Command::Refresh, {}); });
    connect(table, &FileTable::renameRows, this, [this](const QSet<QString> &ids) {
        m_actions.run(ServerActions::Command::Rename, ids);
    });
    connect(&actions, &ServerActions::previewWanted, table, &FileTable::previewRows);
    // The dialog answers before the signal returns: the download waits for it.
    connect(
        &actions, &ServerActions::folderWanted, this,
        [this](const QString &start) {
            m_actions.answerFolder(chooseFolder(m_table->window(), start));
        },
        Qt::DirectConnection);

    EmptySpaceMenu::Items items;
    // The entries for empty space are set once, here, and not on each opening. They act on no
    // rows, so perform() gets an empty set.
    for (const ServerActions::Entry &entry : ServerActions::emptyEntries()) {
        const ServerActions::Command command = entry.command;
        items.append({SymbolMenu::literal(entry.title),
                      [menus = QPointer<ServerMenus>(this), command] {
                          if (menus)
                              menus->perform(command, {});
                      },
                      ListMenus::keys(command)});
    }
    table->setEmptyMenu(items);
}

// Handles three kinds of entry: a separator, the submenu of editors, and a plain command. The
// plain command copies ids into its callback, as the caller's set may be gone when the user
// clicks.
void ServerMenus::fill(QMenu *menu, const QList<ServerActions::Entry> &entries,
                       const QSet<QString> &ids)
{
    for (const ServerActions::Entry &entry : entries) {
        if (entry.command == ServerActions::Command::Separator) {
            menu->addSeparator();
            continue;
        }
        const QString title = SymbolMenu::literal(entry.title);
        // When disabled, the submenu still shows its title but stays empty, and the applications
        // aren't looked up.
        if (entry.command == ServerActions::Command::EditWith) {
            QMenu *apps = menu->addMenu(title);
            apps->menuAction()->setEnabled(entry.enabled);
            if (entry.enabled)
                fillEditors(apps, ids);
            continue;
        }
        const ServerActions::Command command = entry.command;
        auto *item = new ActionMenuItem(
            title,
            [menus = QPointer<ServerMenus>(this), command, ids] {
                if (menus)
                    menus->perform(command, ids);
            },
            menu);
        item->setEnabled(entry.enabled);
        item->setShortcut(ListMenus::keys(command));
        menu->addAction(item);
    }
}

void ServerMenus::fillEditors(QMenu *menu, const QSet<QString> &ids)
{
    const QPointer<ServerMenus> menus(this);
    for (const Applications::Application &app : m_actions.editors(ids)) {
        auto *item = new ActionMenuItem(
            SymbolMenu::literal(app.title),
            [menus, ids, entry = app.entry] {
                if (menus)
                    menus->m_actions.editWith(ids, entry);
            },
            menu);
        // The icon is either a theme name or the path of an image file. fromTheme() finds the
        // first; for a path it finds nothing and falls back to the icon loaded from that file.
        if (!app.icon.isEmpty())
            item->setIcon(QIcon::fromTheme(app.icon, QIcon(app.icon)));
        menu->addAction(item);
    }
    menu->addSeparator();
    // Checks the pointer twice: when the entry is clicked, and again when the chooser answers,
    // since this object may have gone while the chooser was open.
    menu->addAction(new ActionMenuItem(
        SymbolMenu::literal(tr("Other…")),
        [menus, ids] {
            if (!menus)
                return;
            ApplicationChooser::ask(menus->m_table->window(),
                                    [menus, ids](const Applications::Application &app) {
                                        if (menus)
                                            menus->m_actions.editWith(ids, app.entry);
                                    });
        },
        menu));
}

// Copying a path and pasting need the system clipboard, which this class handles; run() gets the
// other commands unchanged.
void ServerMenus::perform(ServerActions::Command command, const QSet<QString> &ids)
{
    QM_ASSERT_MAIN_THREAD();
    switch (command) {
    case ServerActions::Command::CopyPath:
        copyPath(ids);
        return;
    case ServerActions::Command::Paste:
        paste();
        return;
    default:
        m_actions.run(command, ids);
        return;
    }
}

// release() is needed because the clipboard takes ownership of the data it is given.
void ServerMenus::copy(const QSet<QString> &ids)
{
    // No rows: the clipboard keeps what it holds.
    if (std::unique_ptr<QMimeData> data = m_actions.copyServer(ids))
        QGuiApplication::clipboard()->setMimeData(data.release());
}

// An empty text, as when there is no path to copy, leaves the clipboard as it is.
void ServerMenus::copyPath(const QSet<QString> &ids)
{
    const QString text = m_actions.copyPath(ids);
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

// The data still belongs to the clipboard and can go when its contents change, so the pointer must
// not be kept after the call.
void ServerMenus::paste()
{
    m_actions.pasteOnServer(QGuiApplication::clipboard()->mimeData());
}

std::optional<QString> ServerMenus::chooseFolder(QWidget *parent, const QString &start)
{
    return FolderDialog::choose(
        parent, {tr("Download"), start, tr("Download"), QStringLiteral("downloadFolderDialog")});
}
