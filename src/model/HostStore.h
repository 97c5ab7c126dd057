#pragma once

#include "model/Favorite.h"
#include "model/Host.h"
#include "model/Snippet.h"
#include "platform/AwaitGuard.h"

#include <QObject>
#include <QSet>
#include <optional>

class Defaults;
class QUndoStack;

namespace QCoro {
template <typename T> class Task;
}

// The one store of the process for what the user keeps about servers: servers, password
// references, snippets and favourite server folders, each written as JSON to the settings
// it was made on after every change. Loading never fails: a value that does not decode is
// kept under the key with "-backup" appended and the list starts empty. Main thread only.
class HostStore : public QObject {
    Q_OBJECT
public:
    struct Group {
        QString group;
        QList<Host> hosts;
    };
    // What an import of an export file did.
    struct BackupImport {
        // A server of the file whose port the server editor would not save: imported with
        // the port a new server has (22, which leaves the port to ssh), told with the port
        // the file gave.
        struct RefusedPort {
            Host host; // as imported
            int port;  // as the file gave it

            bool operator==(const RefusedPort &) const = default;
        };
        int count = 0; // the servers in the file
        QList<RefusedPort> refusedPorts;
    };

    explicit HostStore(Defaults &settings, QObject *parent = nullptr);

    const QList<Host> &hosts() const { return m_hosts; }
    const QList<Host::Password> &passwords() const { return m_passwords; }
    const QList<Snippet> &snippets() const { return m_snippets; }
    const QList<Favorite> &favorites() const { return m_favorites; }
    // Whole-list edits by views; written like every other change.
    void setHosts(const QList<Host> &hosts);
    void setPasswords(const QList<Host::Password> &passwords);
    void setSnippets(const QList<Snippet> &snippets);
    void setFavorites(const QList<Favorite> &favorites);

    // The Bitwarden session key once unlocked; kept in memory only.
    std::optional<QString> bitwardenSession;

    // The servers by group, the unnamed group first.
    QList<Group> grouped() const;
    // The same order without copies: each group's servers together, in store order. Valid
    // until the servers change.
    QList<const Host *> inGroupOrder() const;
    void save(const Host &host);
    void duplicate(const Host &host);
    // Removes servers; with an undo stack the removal can be undone and redone.
    void deleteHosts(const QSet<QUuid> &ids, QUndoStack *undo = nullptr);
    // Reorders the servers of one group, as a list move by offsets within that group.
    void move(const QString &group, const QList<int> &offsets, int destination);

    QList<Favorite> favorites(const QUuid &host) const;
    void setFavorites(const QList<Favorite> &favorites, const QUuid &host);
    // localFolder: an absolute local path, stored with the home folder as "~".
    void addFavorite(const QString &path, const QString &name,
                     const std::optional<QString> &localFolder, const QUuid &host);
    bool isFavorite(const QString &path, const QUuid &host) const;
    void removeFavorite(const QString &path, const QUuid &host);

    // Adds the servers whose address is not stored yet; returns how many.
    int importSSHConfig(const QList<Host> &parsed);
    // The export file: pretty-printed JSON with sorted keys.
    QByteArray exportBackup() const;
    // Merges an export file: records with a stored id replace it in place, the others are
    // appended in the file's order, each with a port out of range replaced (BackupImport).
    // Returns the number of servers in the file (0 when the store went away meanwhile) and
    // the ports refused. Throws Json::DecodingError ("This file is not a Quillmere export.")
    // and changes nothing when the data is not an export. The file is parsed and merged on
    // the thread pool; the result is applied here, on the main thread.
    QCoro::Task<BackupImport> importBackup(QByteArray data);
    void renameTheme(const QString &from, const QString &to);

Q_SIGNALS:
    void hostsChanged();
    void passwordsChanged();
    void snippetsChanged();
    void favoritesChanged();

private:
    friend class DeleteHostsCommand;
    QList<QPair<int, Host>> removeHosts(const QSet<QUuid> &ids);
    void restoreHosts(const QList<QPair<int, Host>> &removed);

    // Stores a list's JSON text and says that it changed.
    void write(const QString &key, const QString &json, void (HostStore::*changed)());
    void writeHosts();
    void writePasswords();
    void writeSnippets();
    void writeFavorites();

    Defaults &m_settings;
    // Counts the writes, so that an import merged off the main thread can tell whether the
    // lists it merged into are still the stored ones.
    quint64 m_revision = 0;
    QList<Host> m_hosts;
    QList<Host::Password> m_passwords;
    QList<Snippet> m_snippets;
    QList<Favorite> m_favorites;
    // Last: goes first.
    AwaitGuard m_guard;
};
