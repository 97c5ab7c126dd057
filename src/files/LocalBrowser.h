#pragma once

#include "files/FileSource.h"
#include "files/FolderHistory.h"
#include "platform/AwaitGuard.h"
#include "platform/Failure.h"
#include "remote/RemoteFile.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Cancellation;
class Defaults;
class FolderWatch;
class QTimer;
template <typename T> class QFuture;
template <typename T> class QPromise;

namespace QCoro {
template <typename T> class Task;
}

// The local side of a window's file panel: one folder of this computer listed as rows, with
// folders expanded in place, every shown folder watched for changes and listed again, a back
// and forward history, and the file operations the panel offers on local rows. Rows carry
// the names as RemoteText decodes their bytes, and every call on a file uses those exact
// bytes (LocalPaths::bytes); a Qt call that can't take them is not made. Reading and changing
// files happens on localFilesPool(), so the window keeps answering while a large folder is
// read and a hung network mount stalls only this list; the results are taken in on the main
// thread. Operations report failure on the problem line; none throws. Main thread only.
class LocalBrowser : public FileSource {
    Q_OBJECT
public:
    // What reading a local folder throws: the text for the problem line.
    class Failure : public ::Failure {
    public:
        using ::Failure::Failure;
    };

    // Changes of a watched folder within this long after the first one are listed together.
    static constexpr int ChangeDelayMs = 200;
    // A search stops at this many rows.
    static constexpr int SearchLimit = 1000;

    // Shows folder at once as folder() and lists it. A start folder that is missing (a
    // download folder never made, a drive not attached) gives way to the desktop's download
    // folder, and when that is missing too, to the home folder.
    LocalBrowser(const QString &folder, const Defaults &settings, QObject *parent = nullptr);
    ~LocalBrowser() override;

    // The folder shown: changes only when an open() listed another one.
    QString folder() const { return m_folder; }
    // Opens folder as a visit to remember, without waiting for it.
    void setFolder(const QString &folder);
    // Set by the panel once it opened the session's local folder here, so it does so once.
    bool openedFavorite() const { return m_openedFavorite; }
    void setOpenedFavorite(bool opened) { m_openedFavorite = opened; }
    const FolderHistory<QString> &history() const { return m_history; }
    // The rows of folder() as shown: without what the name filters hide.
    const QList<RemoteFile> &files() const { return m_files; }
    // Row identifiers of the expanded folders.
    const QSet<QString> &opened() const { return m_opened; }
    // The rows of each expanded folder as shown, each with its parent set, by the folder's id.
    const QHash<QString, QList<RemoteFile>> &children() const { return m_children; }
    std::optional<QString> problem() const { return m_problem; }
    // The panel writes its own failures here and clears the line when the user dismisses it.
    void setProblem(const std::optional<QString> &problem);
    // The folder as the user reached it (through links: the way they came).
    QString asked() const { return m_asked; }
    void setAsked(const QString &asked) { m_asked = asked; }
    // Row identifiers that the last new item, rename or copy produced; the panel selects them.
    const QStringList &highlighted() const { return m_highlighted; }
    void setHighlighted(const QStringList &ids);
    // The shown folder is being read; a slow or hung mount shows so.
    bool loading() const { return m_loading > 0; }
    // How many folder opens were asked for so far: a folder that lands is the latest's.
    quint64 openings() const { return m_opening; }
    // Identifiers of the watched folders: "" for folder(), else expanded rows, once the
    // system watches them (an open() ends so). A folder the system refuses to watch (its
    // watch limit, a name Qt can't pass on) is left out.
    QSet<QString> watched() const;

    FileListing listing() const override;
    void setExpanded(const RemoteFile &folder, bool expanded) override;

    // Lists folder and shows it. True when it was listed, false when it can't be (the problem
    // line says why and nothing else changes), none when a later open started before this
    // one ended (its listing is dropped). Opening the shown folder keeps its expanded folders;
    // another folder collapses them, and with remembered the folder left goes into the
    // history.
    QCoro::Task<std::optional<bool>> open(QString folder, bool remembered);
    // Lists the folder and every expanded folder again; one listing at a time.
    void reload();
    // Back (true) or Forward (false); a step whose folder can't be listed leaves the history
    // as it was.
    void go(bool back);
    // Expands or collapses a folder row (or a link to a folder); other rows are left alone.
    void toggle(const RemoteFile &row);
    // The rows of files() and of children() whose ids are in ids: the top level first.
    QList<RemoteFile> items(const QSet<QString> &ids) const;
    // The local path of a row id ("" for folder()).
    QString place(const QString &id) const;

    // New folders and files go into folder(), never into an expanded folder; each name is
    // trimmed of spaces and tabs, and the new row is highlighted once listed. Nothing is ever
    // replaced: a taken name fails.
    QCoro::Task<void> makeFolder(QString name);
    QCoro::Task<void> makeFile(QString name);
    // Gives the row a new name within its folder; an expanded row is collapsed first.
    QCoro::Task<void> rename(RemoteFile row, QString name);
    // Moves the rows to the trash in order, stopping at the first that can't go.
    QCoro::Task<void> trash(QList<RemoteFile> rows);
    // Gives the rows a mode (a folder's gets execute wherever it may be read), an owner and a
    // group (names or decimal numbers), and with inside also everything below a folder row.
    // A link row is changed itself (owner and group only: links have no mode), and nothing
    // below a link is ever changed. Stops at the first failure.
    QCoro::Task<void> setPermissions(QList<RemoteFile> rows, std::optional<int> mode,
                                     std::optional<QString> owner, std::optional<QString> group,
                                     bool inside);
    // Copies local items into a folder, each under a free name ("name copy.ext" where its
    // name is taken); links stay links. The copies in the shown folder are highlighted. A
    // folder is never copied into itself.
    QCoro::Task<void> copy(QStringList paths, QString into);
    // Moves local items into a folder: within one file system they move, across file systems
    // they are copied and the originals stay. An item whose name is taken there stays.
    QCoro::Task<void> move(QStringList paths, QString into);

    // The items below folder (links in its path resolved; links below it not followed) whose
    // names contain text, ignoring case and diacritics, as rows whose parent is the path of
    // their folder relative to folder; in the order of a walk, at most SearchLimit. Names
    // beginning with "." are left out, with what is below them, unless showHidden; so are
    // names matching one of the hidden patterns (NameFilter::matches; callers pass
    // NameFilter::activePatterns of the settings). Walks on localFilesPool(); a cancellation
    // ends it with Cancelled at once.
    static QCoro::Task<QList<RemoteFile>> search(QString text, QString folder, bool showHidden,
                                                 QStringList hidden,
                                                 const Cancellation *cancellation = nullptr);
    // The rows of a local folder, in the order the file system gives them (never "." or
    // ".."), each with parent set. Blocks on the file system; throws Failure when the folder
    // can't be read.
    static QList<RemoteFile> read(const QString &folder, const QString &parent = {});
    // The row of one local item, named by the last component of its path. Never fails: what
    // can't be read is left empty.
    static RemoteFile item(const QString &path);

Q_SIGNALS:
    void folderChanged();
    void filesChanged();
    void openedChanged();
    void childrenChanged();
    void problemChanged();
    void highlightedChanged();
    void loadingChanged();

private:
    struct Read;
    // Runs on localFilesPool(): the message of a failure, none when done.
    using Action = std::function<std::optional<QString>(const QString &name)>;
    using Work = std::function<std::optional<QString>()>;

    QCoro::Task<void> start();
    // open() without the watch: the folder listed and shown, or why not.
    QCoro::Task<std::optional<bool>> showing(QString folder, bool remembered);
    // Reads a folder on localFilesPool(), names filtered as the settings say now; same tells
    // whether the rows equal previous.
    QCoro::Task<Read> reading(QString path, QString parent, QList<RemoteFile> previous);
    // Lists folder() again: false, with the problem line set, when it can't be read.
    QCoro::Task<bool> list();
    // Lists an expanded folder again; one that can't be read collapses without a word.
    QCoro::Task<void> load(QString id);
    // Lists the expanded folder id once it is watched, so that no change made after its
    // reading is missed.
    QCoro::Task<void> expanding(QString id);
    // Collapses id and every folder expanded inside it, and stops watching them.
    void close(const QString &id);
    // Asks for ids ("" for the folder) to be listed again; the future ends once they were.
    QFuture<void> relist(const QSet<QString> &ids);
    QCoro::Task<void> relisting();
    // A full reload that the caller awaits.
    QCoro::Task<void> reloaded();
    // Marks id ("" for the folder) as watched, unless its path can't be.
    void watch(const QString &id);
    // Has the watch follow the ids marked as watched; a folder the system refuses is unmarked.
    QCoro::Task<void> watching();
    // Marks the folder and its expanded folders as watched, and nothing else, and has the
    // watch follow.
    QCoro::Task<void> rewatch();
    // The paths of the folders to watch, shown folder first.
    QStringList watchedPaths() const;
    // Adds path to the folders watched now, and returns once its watch is in place.
    QCoro::Task<void> prewatch(const QString &path);
    void changed(const QString &id);
    void directoryChanged(const QString &path);
    QCoro::Task<void> navigate(bool back);
    QCoro::Task<void> change(QString name, QString parent, Action action);
    // Runs a change on localFilesPool(), then lists everything again.
    QCoro::Task<std::optional<QString>> changing(Work work);
    void startLoading();
    void endLoading();
    void setFiles(const QList<RemoteFile> &files);
    void setOpened(const QSet<QString> &opened);
    void setChildren(const QHash<QString, QList<RemoteFile>> &children);
    // folder as an absolute path without "." and ".." components or a trailing "/".
    QString cleaned(const QString &folder) const;

    const Defaults &m_settings;
    QString m_folder;
    bool m_openedFavorite = false;
    FolderHistory<QString> m_history;
    QList<RemoteFile> m_files;
    QSet<QString> m_opened;
    QHash<QString, QList<RemoteFile>> m_children;
    std::optional<QString> m_problem;
    QString m_asked;
    QStringList m_highlighted;
    int m_loading = 0;

    FolderWatch *m_watch;
    // The watched path of each watched id.
    QHash<QString, QString> m_watched;
    // Counts the requests to the watch: only the latest one's answer counts.
    quint64 m_watchRequests = 0;
    // The folder an opening reads, watched before its reading, and whether a change in it
    // was told since.
    QString m_arriving;
    bool m_arrivingChanged = false;
    // The ids whose folders the latest answered request watches.
    QSet<QString> m_watchedIds;
    // Ids changed since the last coalesced listing, and the timer that lists them.
    QSet<QString> m_changes;
    QTimer *m_changeTimer;

    // Counts opens: an open overtaken by a later one is dropped.
    quint64 m_opening = 0;
    // Counts readings; a reading that ends after a later one of the same id was taken in is
    // dropped.
    quint64 m_readings = 0;
    QHash<QString, quint64> m_taken;
    // Ids waiting to be listed again, the listing of them under way, and who waits for it.
    QSet<QString> m_pending;
    bool m_relisting = false;
    std::shared_ptr<QPromise<void>> m_nextRelisting;

    // Last: goes first, so that nothing of the browser is resumed into once it goes.
    AwaitGuard m_guard;
};
