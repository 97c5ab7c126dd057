#pragma once

#include "panel/MenuEntry.h"
#include "platform/Applications.h"
#include "platform/AwaitGuard.h"
#include "remote/RemoteFile.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Defaults;
class FileBrowser;
class FilePanelState;
class PanelRequests;
class QMimeData;

// What the server list of a file panel does with its rows: the entries of its row menu and
// of its empty-space menu, the primary action (a double-click or Return), Delete, Copy and
// Paste, Duplicate, downloads and the folder they go to. Clipboard contents come in and go
// out as mime data, so the widgets own the clipboard and this class needs no window. Work on
// the server runs in tasks that await the browser; every failure ends on the browser's
// problem line. Main thread only.
class ServerActions : public QObject {
    Q_OBJECT
public:
    enum class Command {
        Separator,
        Open,
        // The built-in editor, when the panel was given one.
        EditHere,
        EditWith,
        QuickLook,
        Download,
        Rename,
        Permissions,
        CopyPath,
        Duplicate,
        AddFavorite,
        RemoveFavorite,
        NewFolder,
        NewFile,
        Upload,
        Paste,
        Refresh,
        Delete,
    };
    Q_ENUM(Command)

    using Entry = MenuEntry<Command>;

    // What the row menu's entries depend on besides the rows.
    struct MenuContext {
        // "filesAskWhere" and "filesConfirmDelete": the titles that ask end in "…".
        bool askWhere = false;
        bool confirmDelete = true;
        // The panel keeps favourites, and whether the one row's folder is one of them.
        bool favorites = false;
        bool favorite = false;
        // Server files can be fetched for the preview window.
        bool previews = true;
        // The built-in editor answers.
        bool editor = false;
        // Server files can be edited in other applications.
        bool editWith = false;
    };

    // Opens the built-in editor on file, a row of folder on browser's server; none, or why the
    // editor can't open it, which the browser's problem line shows. The editor lies above the
    // panel: the layer that composes a window hands it down.
    using EditorOpener = std::function<std::optional<QString>(
        FileBrowser &browser, const RemoteFile &file, const QString &folder)>;

    // Without an editor, "Edit in Quillmere" is disabled and a double-click set to "edit"
    // downloads.
    ServerActions(FilePanelState &panel, PanelRequests &requests, Defaults &settings,
                  EditorOpener openEditor = {}, QObject *parent = nullptr);
    ~ServerActions() override;

    // The row menu's entries for the rows it was opened for (the outermost rows of its
    // identifiers): with none (they are gone), the entries that need no row.
    static QList<Entry> rowEntries(const QList<RemoteFile> &rows, const MenuContext &context);
    // The same for identifiers of the server list, read from the panel and the settings now.
    QList<Entry> rowEntries(const QSet<QString> &ids) const;
    // The menu of a right-click below or beside the rows.
    static QList<Entry> emptyEntries();
    // Carries out a menu entry's command for the identifiers the menu was opened for. Copy
    // Path and Paste read or write the clipboard, which is the widgets' (copyPath(),
    // pasteOnServer()); they and a separator do nothing here.
    void run(Command command, const QSet<QString> &ids);

    // A double-click or Return: one row opens (a folder, or a link to one); one file (or link
    // to one) opens in the built-in editor with "filesDoubleClick" "edit" while it answers,
    // in its default application with "app", and downloads otherwise; several rows
    // download.
    void primary(const QSet<QString> &ids);
    // The applications of "Edit With" for the one file row of ids (a file or a link that does
    // not lead to a folder): the default one first. None for any other rows.
    QList<Applications::Application> editors(const QSet<QString> &ids) const;
    // Opens the one file row of ids in an application (a desktop entry; none: the default
    // one for it) through FileBrowser::edit.
    void editWith(const QSet<QString> &ids, const std::optional<QString> &app);
    // Delete: with "filesConfirmDelete" the rows wait for the confirmation, else they go at
    // once.
    void askDelete(const QSet<QString> &ids);
    // Copy: the server items and plain-text full paths of the outermost rows, in row order;
    // none without rows (the clipboard then keeps what it has).
    std::unique_ptr<QMimeData> copyServer(const QSet<QString> &ids) const;
    // "Copy Path": the full paths of the identifiers in ascending order, one per line.
    QString copyPath(const QSet<QString> &ids) const;
    // Paste of data (the clipboard's) into the shown folder; nothing unless the browser is
    // ready. Items copied in this list are copied on the server; items of another live list
    // are brought over from its server; otherwise local files upload. Clipboard contents are
    // outside input: a server item counts only with an absolute path without a line break
    // and a live list, a URL only when it names an existing local item.
    void pasteOnServer(const QMimeData *data);
    // Copies each row in its own folder under a free "copy" name.
    void duplicateOnServer(const QList<RemoteFile> &rows);
    // Downloads the outermost rows into downloadDestination().
    void download(const QSet<QString> &ids);
    // The local folder downloads go to: the local list's folder while it is shown, else
    // "filesDownloadFolder" ("~" expanded; an empty or relative one below the home folder).
    // With "filesAskWhere" the user chooses, starting there (folderWanted()). None when the
    // user cancelled; a folder not there yet is made by the download.
    std::optional<QString> downloadDestination();

    // The answer of a receiver of folderWanted(), given before it returns; none cancels.
    void answerFolder(const std::optional<QString> &folder);

Q_SIGNALS:
    // A download asks where to go: a directly connected receiver lets the user choose a
    // folder, starting in start, and gives it to answerFolder() before it returns. No answer
    // cancels the download.
    void folderWanted(const QString &start);
    // "Upload…" was chosen.
    void uploadsWanted();
    // "Quick Look" was chosen for these rows.
    void previewWanted(const QSet<QString> &ids);

private:
    QCoro::Task<void> copied(QStringList paths);
    QCoro::Task<void> duplicated(QList<RemoteFile> rows);
    // The folder downloads go to before anyone is asked.
    QString baseFolder() const;
    // downloadDestination() for the browser to ask when a download starts.
    std::function<std::optional<QString>()> destination();
    void newItem(bool folder);
    // Asks for the built-in editor of a file row.
    void edit(FileBrowser &browser, const RemoteFile &row);
    // The one row of ids when it is a file or a link that does not lead to a folder.
    std::optional<RemoteFile> editable(const QSet<QString> &ids) const;
    void rename(const RemoteFile &row);
    void toggleFavorite(const RemoteFile &row);

    FilePanelState &m_panel;
    PanelRequests &m_requests;
    Defaults &m_settings;
    const EditorOpener m_openEditor;
    std::optional<QString> m_answer;
    // Last: goes first.
    AwaitGuard m_guard;
};
