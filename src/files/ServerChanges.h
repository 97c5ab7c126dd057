#pragma once

#include "remote/RemoteFile.h"
#include "remote/RemoteOperations.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class FileBrowser;

namespace QCoro {
template <typename T> class Task;
}

// Changes on the server of a browser's list, through its session's operations, as the panel
// asks for them, shown in the browser. None throws: a refusal ends on the problem line at
// once, any other failure there after the current folder was listed again. A change still
// under way when the browser goes ends with AwaitGuard::Gone. Holds nothing but the browser:
// a change goes on when the object that started it has gone. Main thread only.
class ServerChanges {
public:
    explicit ServerChanges(FileBrowser &browser) : m_browser(browser) {}

    // A new folder or empty file in the current folder, under the typed name (trimmed of
    // spaces and tabs); highlighted once listed.
    QCoro::Task<void> makeFolder(QString name);
    QCoro::Task<void> makeFile(QString name);
    // Gives the row a new name in its folder; an expanded folder is collapsed. Highlighted
    // once listed.
    QCoro::Task<void> rename(RemoteFile file, QString name);
    // Moves absolute remote paths into an absolute folder in one batch.
    QCoro::Task<void> move(QStringList paths, QString folder);
    // Copies absolute remote paths into an absolute folder on the server. The copies under
    // the current folder are highlighted.
    QCoro::Task<void> copy(QStringList paths, QString folder);
    // Applies permission bits, an owner and a group to the rows, and with inside to
    // everything below the selected folders (see RemoteOperations::setPermissions).
    QCoro::Task<void> setPermissions(QList<RemoteFile> rows, std::optional<int> mode,
                                     std::optional<QString> owner, std::optional<QString> group,
                                     bool inside);
    // Deletes the rows on the server (no trash): a folder with everything inside it.
    QCoro::Task<void> remove(QList<RemoteFile> rows);

private:
    // A change on the server as it ends: the operation's answer, or none when it did nothing.
    using Changing = QCoro::Task<std::optional<RemoteOperations::Change>>;

    // Shows a change as it ends: a refusal goes to the problem line at once and nothing else
    // happens; otherwise the current folder is listed again, then a failure is reported
    // (FileBrowser::fail()), or the items made under the current folder are highlighted and
    // what was skipped goes to the problem line. busy shows the loading state while it runs.
    static QCoro::Task<void> applied(FileBrowser &browser, Changing change, bool busy);
    // The operation's made path as a change.
    static Changing madeOne(QCoro::Task<std::optional<QString>> made);
    static Changing changed(QCoro::Task<RemoteOperations::Change> change);
    static Changing done(QCoro::Task<void> change);
    static Changing renamed(FileBrowser &browser, RemoteFile file, QString name);

    FileBrowser &m_browser;
};
