#pragma once

#include "model/Host.h"
#include "model/HostStore.h"
#include "panel/MenuEntry.h"
#include "platform/AwaitGuard.h"
#include "remote/RemoteFile.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

class FilePanelState;
class PanelRequests;
class QMimeData;

// What the local list of a file panel does with its rows: the entries of its row menu, of
// its empty-space menu and of its More menu, the primary action (a double-click or Return),
// Delete (to the trash, without asking: the trash gives it back), Copy and Paste, Duplicate
// and Upload. Clipboard contents come in and go out as mime data, so the widgets own the
// clipboard and this class needs no window. Commands on a selection take its outermost rows
// (a row inside another selected folder is left out), except Quick Look, Copy Path and
// Permissions, which take every row. Local failures end on the local list's problem line.
// Main thread only.
class LocalActions : public QObject {
    Q_OBJECT
public:
    enum class Command {
        Separator,
        Open,
        QuickLook,
        Upload,
        Rename,
        Permissions,
        ShowInFileManager,
        CopyPath,
        Duplicate,
        NewFolder,
        NewFile,
        Trash,
        Paste,
        // The shown folder listed again, as the Refresh key does.
        Refresh,
        // The submenu of servers that may take the local list's place.
        ShowServer,
    };
    Q_ENUM(Command)

    using Entry = MenuEntry<Command>;

    // One server of the "Show a Server Here" submenu.
    struct ServerChoice {
        QString title;
        Host host;
    };

    LocalActions(FilePanelState &panel, PanelRequests &requests, QObject *parent = nullptr);
    ~LocalActions() override;

    // The row menu's entries for the outermost rows it was opened for: without any (they are
    // gone), only the new items. ready: the server list can take uploads.
    static QList<Entry> rowEntries(const QList<RemoteFile> &outermost, bool ready);
    // The same for identifiers of the local list, read from the panel now.
    QList<Entry> rowEntries(const QSet<QString> &ids) const;
    // The menu of a right-click below or beside the rows.
    static QList<Entry> emptyEntries();
    // The More menu's entries before its view entries. selected: the local list has selected
    // rows; showServer: the panel may show a server in the local list's place.
    static QList<Entry> moreEntries(bool selected, bool ready, bool showServer);
    QList<Entry> moreEntries() const;
    // The servers the "Show a Server Here" submenu lists: every server, groups in their order,
    // each titled by its name, else its address.
    static QList<ServerChoice> serverChoices(const QList<HostStore::Group> &groups);
    // Whether the panel may show a server in the local list's place and has servers to offer.
    bool canShowServer() const;

    // The rows a command takes of the identifiers, as they are now.
    QList<RemoteFile> rowsFor(Command command, const QSet<QString> &ids) const;
    // Carries out a menu entry's command for the identifiers the menu was opened for. Copy
    // Path and Paste read or write the clipboard, which is the widgets' (copyPath(),
    // pasteLocally()); they, a separator and the server submenu do nothing here.
    void run(Command command, const QSet<QString> &ids);

    // A double-click or Return: one folder (or a link to one) opens in the list; anything
    // else opens item by item in the desktop's handler (a folder in the file manager). What
    // may not be opened so says why on the problem line, and refused() offers to show it.
    void openLocal(const QSet<QString> &ids);
    // Delete: the outermost rows go to the trash, and a subfolder search shown runs again.
    void trash(const QSet<QString> &ids);
    // Copy: the files of the outermost rows as file managers paste them; none without rows
    // (the clipboard then keeps what it holds).
    std::unique_ptr<QMimeData> copyLocal(const QSet<QString> &ids) const;
    // "Copy Path": the full paths of every row of the identifiers, in row order, one per line.
    QString copyPath(const QSet<QString> &ids) const;
    // What a drag of local rows carries: their files; none without rows.
    std::unique_ptr<QMimeData> dragData(const QList<RemoteFile> &rows) const;
    // Paste of data (the clipboard's) into the shown folder. Server items download from their
    // live lists (the items of a closed list are skipped), and then nothing else is taken;
    // otherwise the existing local files of the data are copied here under free names.
    void pasteLocally(const QMimeData *data);
    // Uploads the outermost rows into the server list's folder, while it is ready.
    void upload(const QSet<QString> &ids);
    // Refresh: the shown folder and its expanded folders are listed again.
    void refresh();

Q_SIGNALS:
    // "Quick Look" was chosen for these files.
    void previewWanted(const QList<QUrl> &urls);
    // Opening path was refused (the problem line says why): the user may want to see it in
    // the file manager.
    void refused(const QString &path);

private:
    QCoro::Task<void> duplicated(QList<std::pair<QString, QStringList>> groups);
    QCoro::Task<void> trashed(QList<RemoteFile> rows);
    QStringList paths(const QList<RemoteFile> &rows) const;
    bool ready() const;
    void newItem(bool folder);

    FilePanelState &m_panel;
    PanelRequests &m_requests;
    // Last: goes first.
    AwaitGuard m_guard;
};
