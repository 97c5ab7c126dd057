/*
 * Holds the servers, password references, snippets and favourites in memory and stores each list
 * as one JSON text in the settings. Changes follow one path: alter the list, then write(), which
 * stores the text, raises the revision and emits the list's signal. Deleting servers can go
 * through an undo command that remembers their positions. An import merges an export file on the
 * thread pool into copies of the lists, then uses the revision to see whether they have changed
 * meanwhile and the merge must be repeated. Changes belong on the main thread.
 */
#include "model/HostStore.h"

#include "model/Json.h"
#include "model/ServerSettings.h"
#include "model/StoredList.h"
#include "platform/Defaults.h"
#include "platform/Logging.h"
#include "platform/MainThread.h"
#include "platform/Text.h"
#include "platform/TildePath.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QHash>
#include <QJsonDocument>
#include <QPointer>
#include <QSet>
#include <QUndoCommand>
#include <QUndoStack>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace {

// Replaces records with the same id in place (the first such), appends the others. Linear:
// each id is looked up in an index of the list's positions.
template <typename Record> void mergeById(QList<Record> &list, const QList<Record> &incoming)
{
    QHash<QUuid, qsizetype> positions;
    positions.reserve(list.size() + incoming.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Only the first place of an id counts: should the list hold it twice, the later one is
        // left as it is.
        if (!positions.contains(list.at(i).id))
            positions.insert(list.at(i).id, i);
    }
    for (const Record &record : incoming) {
        const auto found = positions.constFind(record.id);
        if (found != positions.constEnd()) {
            list[*found] = record;
        } else {
            // The size before the append is the new record's index, so a repeat within `incoming`
            // updates it: [A, B] with [B', C, C'] becomes [A, B', C'].
            positions.insert(record.id, list.size());
            list.append(record);
        }
    }
}

template <typename Record> QByteArray encode(const QList<Record> &list)
{
    return QJsonDocument(Json::encodeList(list, [](const Record &r) { return toJson(r); }))
        .toJson(QJsonDocument::Compact);
}

QList<Host::Password> validOnly(const QList<Host::Password> &passwords)
{
    QList<Host::Password> valid;
    std::copy_if(passwords.begin(), passwords.end(), std::back_inserter(valid),
                 [](const Host::Password &p) { return p.isValid(); });
    return valid;
}

// The JSON text a list is stored as: all of it, but only the valid password references.
// Text, as Defaults::setData would make it: an import makes it off the main thread.
template <typename Record> QString stored(const QList<Record> &list)
{
    return QString::fromUtf8(encode(list));
}
// A password list picks this overload over the template, in merged() too, which is why it has to
// be declared before that. Invalid references are left out of the text alone; the list in memory
// keeps them.
QString stored(const QList<Host::Password> &passwords)
{
    return QString::fromUtf8(encode(validOnly(passwords)));
}

template <typename Record> struct Merged {
    QList<Record> list;
    QString json; // as stored
};

template <typename Record> Merged<Record> merged(QList<Record> list, const QList<Record> &incoming)
{
    mergeById(list, incoming);
    // Encoded before the list is moved away on the next line.
    QString json = stored(list);
    return {std::move(list), std::move(json)};
}

// What a merge starts from. QList shares its data until one side writes, so taking these copies is
// cheap, and a later change on the main thread doesn't reach the worker's view.
struct Lists {
    QList<Host> hosts;
    QList<Host::Password> passwords;
    QList<Snippet> snippets;
    QList<Favorite> favorites;
};

// An export file merged into copies of the stored lists; the lists it has no key for stay
// empty here and unchanged in the store.
struct Import {
    std::optional<QString> failure; // why the data is not an export
    HostStore::BackupImport done;
    Merged<Host> hosts;
    std::optional<Merged<Host::Password>> passwords;
    std::optional<Merged<Snippet>> snippets;
    std::optional<Merged<Favorite>> favorites;
};

// Pure work on copies: runs on the thread pool.
Import mergeBackup(const QByteArray &data, const Lists &current)
{
    Import import;
    QList<Host> hosts;
    std::optional<QList<Host::Password>> passwords;
    std::optional<QList<Snippet>> snippets;
    std::optional<QList<Favorite>> favorites;
    try {
        using namespace Json;
        // Everything is decoded before anything is merged, so an error in the last list still
        // leaves nothing but `failure` set. The servers are the one list a file must have.
        const QJsonObject backup = parseObject(data);
        hosts = decodeList<Host>(required(backup, Settings::Hosts, toArray), Settings::Hosts,
                                 hostFromJson);
        if (const auto value = optionalValue(backup, Settings::Passwords))
            passwords = decodeList<Host::Password>(toArray(*value, Settings::Passwords),
                                                   Settings::Passwords, passwordFromJson);
        if (const auto value = optionalValue(backup, Settings::Snippets))
            snippets = decodeList<Snippet>(toArray(*value, Settings::Snippets), Settings::Snippets,
                                           snippetFromJson);
        if (const auto value = optionalValue(backup, Settings::Favorites))
            favorites = decodeList<Favorite>(toArray(*value, Settings::Favorites),
                                             Settings::Favorites, favoriteFromJson);
    } catch (const Json::DecodingError &error) {
        import.failure = error.message();
        // The message goes back as a value; importBackup() logs it and throws its own error on the
        // caller's side.
        return import;
    }
    // A server the file names twice is one server (the later record updates the earlier,
    // as it would update a stored one), and is counted and told of once.
    QHash<QUuid, qsizetype> last;
    // insert() overwrites, so each id ends up with the index of its last record: servers X, Y, X
    // give X = 2 and Y = 1, a count of 2.
    for (qsizetype i = 0; i < hosts.size(); ++i)
        last.insert(hosts.at(i).id, i);
    import.done.count = int(last.size());
    // A port the server editor would not save is not stored either: the server comes with
    // the port of a new one, and the caller tells which.
    for (qsizetype i = 0; i < hosts.size(); ++i) {
        Host &host = hosts[i];
        if (Host::portInRange(host.port))
            continue;
        // The port is replaced first, so the reported host already carries the new one (22) beside
        // the refused number. An earlier record of a repeated id is corrected too but not
        // reported, since the later one overrides it.
        const int port = std::exchange(host.port, Host().port);
        if (last.value(host.id) == i)
            import.done.refusedPorts.append({host, port});
    }
    import.hosts = merged(current.hosts, hosts);
    if (passwords)
        import.passwords = merged(current.passwords, *passwords);
    if (snippets)
        import.snippets = merged(current.snippets, *snippets);
    if (favorites)
        import.favorites = merged(current.favorites, *favorites);
    return import;
}

} // namespace

// Deleting servers as an undoable step. Each redo deletes whatever of the ids is stored
// at that moment; each undo puts back what the last redo removed, unless a server with
// the same id has come back meanwhile.
class DeleteHostsCommand : public QUndoCommand {
public:
    DeleteHostsCommand(HostStore *store, const QSet<QUuid> &ids) : m_store(store), m_ids(ids) {}
    // Each redo names the step after what it removed this time.
    void redo() override
    {
        // Taken anew each time, as the list may have changed since the last undo; undo() then
        // works with the positions of this removal.
        m_removed = m_store->removeHosts(m_ids);
        const int count = int(m_removed.size());
        setText(count == 1 ? HostStore::tr("Delete Server")
                           : HostStore::tr("Delete %n Servers", nullptr, count));
    }
    void undo() override { m_store->restoreHosts(m_removed); }

private:
    // Not owned: the store has to outlive the command, which belongs to the undo stack.
    HostStore *m_store;
    QSet<QUuid> m_ids;
    QList<QPair<int, Host>> m_removed;
};

HostStore::HostStore(Defaults &settings, QObject *parent) : QObject(parent), m_settings(settings)
{
    QM_ASSERT_MAIN_THREAD();
    // Loading fills the members directly, so it neither writes the settings nor emits a signal.
    m_hosts = StoredList::load<Host>(m_settings, Settings::Hosts, hostFromJson);
    m_passwords =
        StoredList::load<Host::Password>(m_settings, Settings::Passwords, passwordFromJson);
    m_snippets = StoredList::load<Snippet>(m_settings, Settings::Snippets, snippetFromJson);
    m_favorites = StoredList::load<Favorite>(m_settings, Settings::Favorites, favoriteFromJson);
}

// The one way from the lists to the settings. The caller has already updated the member, so a slot
// of the signal finds list, settings and revision up to date. A list changed without coming
// through here would go unnoticed by a running import, which could then overwrite it. The text
// comes ready-made because an import encodes it on the thread pool.
void HostStore::write(const QString &key, const QString &json, void (HostStore::*changed)())
{
    m_settings.set(key, json);
    ++m_revision;
    Q_EMIT(this->*changed)();
}

void HostStore::writeHosts()
{
    write(Settings::Hosts, stored(m_hosts), &HostStore::hostsChanged);
}

void HostStore::writePasswords()
{
    write(Settings::Passwords, stored(m_passwords), &HostStore::passwordsChanged);
}

void HostStore::writeSnippets()
{
    write(Settings::Snippets, stored(m_snippets), &HostStore::snippetsChanged);
}

void HostStore::writeFavorites()
{
    write(Settings::Favorites, stored(m_favorites), &HostStore::favoritesChanged);
}

void HostStore::setHosts(const QList<Host> &hosts)
{
    QM_ASSERT_MAIN_THREAD();
    m_hosts = hosts;
    writeHosts();
}

void HostStore::setPasswords(const QList<Host::Password> &passwords)
{
    QM_ASSERT_MAIN_THREAD();
    m_passwords = passwords;
    writePasswords();
}

void HostStore::setSnippets(const QList<Snippet> &snippets)
{
    QM_ASSERT_MAIN_THREAD();
    m_snippets = snippets;
    writeSnippets();
}

void HostStore::setFavorites(const QList<Favorite> &favorites)
{
    QM_ASSERT_MAIN_THREAD();
    m_favorites = favorites;
    writeFavorites();
}

QList<HostStore::Group> HostStore::grouped() const
{
    QList<Group> groups;
    for (const Host *host : inGroupOrder()) {
        // inGroupOrder() puts a group's members side by side, so a different name means that the
        // next group starts.
        if (groups.isEmpty() || groups.last().group != host->group)
            groups.append({host->group, {}});
        groups.last().hosts.append(*host);
    }
    return groups;
}

// Groups come in the order of their first members in the list, members in list order, with the
// unnamed group in front. The pointers lead into m_hosts and hold only until that list changes.
QList<const Host *> HostStore::inGroupOrder() const
{
    // Each group's place by name: a long list with many groups stays linear.
    QHash<QString, qsizetype> places;
    QList<QList<const Host *>> groups;
    for (const Host &host : m_hosts) {
        auto place = places.constFind(host.group);
        if (place == places.constEnd())
            place = places.insert(host.group, groups.size());
        // A place equal to the size was handed out just above, and its list doesn't exist yet.
        if (*place == groups.size())
            groups.append(QList<const Host *>());
        groups[*place].append(&host);
    }
    const auto unnamed = places.constFind(QString());
    // Brings the unnamed group to the front and moves those before it back by one: a, b, unnamed,
    // c becomes unnamed, a, b, c. The numbers in `places` no longer fit after this.
    if (unnamed != places.constEnd() && *unnamed != 0)
        std::rotate(groups.begin(), groups.begin() + *unnamed, groups.begin() + *unnamed + 1);
    QList<const Host *> ordered;
    ordered.reserve(m_hosts.size());
    for (const QList<const Host *> &group : std::as_const(groups))
        ordered.append(group);
    return ordered;
}

void HostStore::save(const Host &host)
{
    QM_ASSERT_MAIN_THREAD();
    // A known id is replaced where it stands; a new one goes to the end.
    mergeById(m_hosts, {host});
    writeHosts();
}

void HostStore::duplicate(const Host &host)
{
    QM_ASSERT_MAIN_THREAD();
    Host copy = host;
    copy.id = QUuid::createUuid();
    copy.name = tr("%1 copy").arg(host.name.isEmpty() ? host.address : host.name);
    const auto original = std::find_if(m_hosts.begin(), m_hosts.end(),
                                       [&host](const Host &h) { return h.id == host.id; });
    // Right after its original, or last when that isn't in the list.
    if (original != m_hosts.end())
        m_hosts.insert(original + 1, copy);
    else
        m_hosts.append(copy);
    writeHosts();

    // favorites() returns a list of its own, so appending to m_favorites doesn't disturb the loop.
    // Each twin needs a new id, and the copy's id as its host.
    for (const Favorite &favorite : favorites(host.id)) {
        Favorite twin = favorite;
        twin.id = QUuid::createUuid();
        twin.host = copy.id;
        m_favorites.append(twin);
    }
    writeFavorites();
}

void HostStore::deleteHosts(const QSet<QUuid> &ids, QUndoStack *undo)
{
    QM_ASSERT_MAIN_THREAD();
    const int found = int(std::count_if(m_hosts.begin(), m_hosts.end(),
                                        [&ids](const Host &h) { return ids.contains(h.id); }));
    // Without this check the undo stack would gain a step that does nothing.
    if (found == 0)
        return;
    if (undo)
        undo->push(new DeleteHostsCommand(this, ids)); // push runs the first redo
    else
        removeHosts(ids);
}

// Returns the removed servers with their positions from before the removal, in ascending order, as
// restoreHosts() needs them. Their favourites stay in m_favorites, so a server that comes back
// under its id finds them again.
QList<QPair<int, Host>> HostStore::removeHosts(const QSet<QUuid> &ids)
{
    QList<QPair<int, Host>> removed;
    for (int i = 0; i < m_hosts.size(); ++i) {
        if (ids.contains(m_hosts.at(i).id))
            removed.append({i, m_hosts.at(i)});
    }
    // When no id matches, nothing is written or signalled.
    if (removed.isEmpty())
        return removed;
    m_hosts.removeIf([&ids](const Host &h) { return ids.contains(h.id); });
    writeHosts();
    return removed;
}

void HostStore::restoreHosts(const QList<QPair<int, Host>> &removed)
{
    // Ascending order makes the old positions fit: with B and D gone from A, B, C, D, first B goes
    // to 1, which moves C to 2, and then D fits at 3.
    for (const auto &[position, restored] : removed) {
        // A named reference for the lambda below, since standard C++ lets a lambda capture a
        // structured binding only from C++20 on.
        const Host &host = restored;
        const bool back = std::any_of(m_hosts.begin(), m_hosts.end(),
                                      [&host](const Host &h) { return h.id == host.id; });
        if (back)
            continue;
        // The list may be shorter by now than the old position; the server then goes to the end.
        m_hosts.insert(qMin(position, int(m_hosts.size())), host);
        writeHosts();
    }
}

// Reorders the servers inside one group. `offsets` and `destination` count the group's members as
// they stand before the move. The members are dealt back to the store positions the group already
// held, so the servers of other groups keep theirs.
void HostStore::move(const QString &group, const QList<int> &offsets, int destination)
{
    QM_ASSERT_MAIN_THREAD();
    QList<int> positions; // store positions of the group's members
    for (int i = 0; i < m_hosts.size(); ++i) {
        if (m_hosts.at(i).group == group)
            positions.append(i);
    }
    const QSet<int> moving(offsets.begin(), offsets.end());
    QList<Host> moved;
    QList<Host> rest;
    int insertAt = 0;
    for (int offset = 0; offset < positions.size(); ++offset) {
        const Host &member = m_hosts.at(positions.at(offset));
        if (moving.contains(offset)) {
            // Moved members keep their order in the group, whatever the order of `offsets`.
            moved.append(member);
        } else {
            rest.append(member);
            // Counts the staying members before the destination. With A, B, C, D and offset 0
            // going to 3, B and C (1 and 2) lie before 3, so A goes in at 2 of B, C, D: the result
            // is B, C, A, D.
            if (offset < destination)
                ++insertAt;
        }
    }
    QList<Host> reordered = rest.mid(0, insertAt) + moved + rest.mid(insertAt);
    for (int i = 0; i < positions.size(); ++i)
        m_hosts[positions.at(i)] = reordered.at(i);
    writeHosts();
}

QList<Favorite> HostStore::favorites(const QUuid &host) const
{
    QList<Favorite> result;
    std::copy_if(m_favorites.begin(), m_favorites.end(), std::back_inserter(result),
                 [&host](const Favorite &f) { return f.host == host; });
    return result;
}

// Replaces the favourites of one server and leaves the rest alone. `host` only picks what is
// removed: the new entries are stored with the host they already carry. Those with an empty path
// are dropped.
void HostStore::setFavorites(const QList<Favorite> &favorites, const QUuid &host)
{
    QM_ASSERT_MAIN_THREAD();
    m_favorites.removeIf([&host](const Favorite &f) { return f.host == host; });
    std::copy_if(favorites.begin(), favorites.end(), std::back_inserter(m_favorites),
                 [](const Favorite &f) { return !f.path.isEmpty(); });
    writeFavorites();
}

void HostStore::addFavorite(const QString &path, const QString &name,
                            const std::optional<QString> &localFolder, const QUuid &host)
{
    QM_ASSERT_MAIN_THREAD();
    // A second call for the same path and server changes nothing, not even the name or the local
    // folder.
    if (isFavorite(path, host))
        return;
    Favorite favorite;
    favorite.host = host;
    favorite.path = path;
    favorite.name = Text::trimmedBlanks(name);
    // A blank name gives way to one made from the path. The server's favourites handed over here
    // don't include the new one yet.
    if (favorite.name.isEmpty())
        favorite.name = Favorite::nameFor(path, favorites(host));
    if (localFolder)
        favorite.local = TildePath::abbreviate(*localFolder);
    m_favorites.append(favorite);
    writeFavorites();
}

bool HostStore::isFavorite(const QString &path, const QUuid &host) const
{
    return std::any_of(m_favorites.begin(), m_favorites.end(),
                       [&](const Favorite &f) { return f.host == host && f.path == path; });
}

void HostStore::removeFavorite(const QString &path, const QUuid &host)
{
    QM_ASSERT_MAIN_THREAD();
    m_favorites.removeIf([&](const Favorite &f) { return f.host == host && f.path == path; });
    writeFavorites();
}

int HostStore::importSSHConfig(const QList<Host> &parsed)
{
    QM_ASSERT_MAIN_THREAD();
    QSet<QString> known;
    for (const Host &host : m_hosts)
        known.insert(host.address);
    const QString defaultAgent = m_settings.get(Settings::DefaultAgent);
    int added = 0;
    for (Host host : parsed) {
        // A server stored under exactly this address is enough to skip the entry, whatever its
        // user or port.
        if (known.contains(host.address))
            continue;
        // Only an entry that names no agent of its own gets the default one.
        if (host.agent.isEmpty())
            host.agent = defaultAgent;
        m_hosts.append(host);
        ++added;
    }
    writeHosts();
    return added;
}

QByteArray HostStore::exportBackup() const
{
    // removeHosts() leaves favourites behind for an undo; those whose server isn't stored at this
    // moment are kept out of the export.
    QSet<QUuid> stored;
    for (const Host &host : m_hosts)
        stored.insert(host.id);
    QList<Favorite> favorites;
    std::copy_if(m_favorites.begin(), m_favorites.end(), std::back_inserter(favorites),
                 [&stored](const Favorite &f) { return stored.contains(f.host); });
    const auto array = [](const auto &list) {
        return Json::encodeList(list, [](const auto &r) { return toJson(r); });
    };
    // QJsonObject keeps its keys sorted, nested objects included.
    const QJsonObject backup{{Settings::Hosts, array(m_hosts)},
                             {Settings::Passwords, array(validOnly(m_passwords))},
                             {Settings::Snippets, array(m_snippets)},
                             {Settings::Favorites, array(favorites)}};
    return QJsonDocument(backup).toJson(QJsonDocument::Indented);
}

// Takes the data by value, since the coroutine is suspended during the merge and a caller's own
// object might be gone by then. No list is touched until a merge has succeeded.
QCoro::Task<HostStore::BackupImport> HostStore::importBackup(QByteArray data)
{
    QM_ASSERT_MAIN_THREAD();
    for (;;) {
        // Read together with the copies, with no suspension in between, so the number stands for
        // exactly the state that gets merged into.
        const quint64 revision = m_revision;
        const Lists current{m_hosts, m_passwords, m_snippets, m_favorites};
        QFuture<Import> merging =
            QtConcurrent::run([data, current] { return mergeBackup(data, current); });
        Import import = co_await m_guard.awaited<Import>(std::move(merging));
        // Checked before the revision: whether the data can be decoded depends on the data alone,
        // so another round would fail in the same way.
        if (import.failure) {
            qCWarning(lcApp) << "Not an export:" << *import.failure;
            throw Json::DecodingError(tr("This file is not a Quillmere export."));
        }
        // A list changed while the file was merged: merge again into what is stored now.
        if (m_revision != revision)
            continue;
        // From here it is the usual path, member first and then write(), but with the text already
        // made on the thread pool. A list the file has no key for is neither written nor
        // signalled.
        m_hosts = std::move(import.hosts.list);
        write(Settings::Hosts, import.hosts.json, &HostStore::hostsChanged);
        if (import.passwords) {
            m_passwords = std::move(import.passwords->list);
            write(Settings::Passwords, import.passwords->json, &HostStore::passwordsChanged);
        }
        if (import.snippets) {
            m_snippets = std::move(import.snippets->list);
            write(Settings::Snippets, import.snippets->json, &HostStore::snippetsChanged);
        }
        if (import.favorites) {
            m_favorites = std::move(import.favorites->list);
            write(Settings::Favorites, import.favorites->json, &HostStore::favoritesChanged);
        }
        co_return import.done;
    }
}

void HostStore::renameTheme(const QString &from, const QString &to)
{
    QM_ASSERT_MAIN_THREAD();
    // Servers refer to their theme by this text, so each one that holds the old name has to follow
    // the rename.
    for (Host &host : m_hosts) {
        if (host.theme == from)
            host.theme = to;
    }
    writeHosts();
}
