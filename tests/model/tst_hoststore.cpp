/*
 * Drives a HostStore against a Defaults object that is backed by a temporary settings file. Most
 * tests change one store and then build a second from reopen(), so they check what reached the
 * file as well as what is in memory. Lists are mostly compared by address and in order, which
 * makes position part of the expected result. Backup imports are coroutines: the test either
 * awaits them at once or does other work between the call and awaitTask.
 */
#include "AwaitTask.h"
#include "TempSettings.h"
#include "model/HostStore.h"
#include "model/Json.h"
#include "platform/Defaults.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <memory>

namespace {
// Fields other than address and group keep their defaults, the id included. The tests count on two
// calls giving different ids and on a copied Host keeping its id, since the store matches servers
// by id.
Host server(const QString &address, const QString &group = {})
{
    Host host;
    host.address = address;
    host.group = group;
    return host;
}
// Keeps the order of the hosts, so comparing the result checks positions too.
QStringList addresses(const QList<Host> &hosts)
{
    QStringList list;
    for (const Host &host : hosts)
        list << host.address;
    return list;
}
// Builds an import file that has only the "hosts" key. Imports of it succeed, so the other lists
// may be absent from a file.
QByteArray exportOf(const QList<Host> &hosts)
{
    const QJsonObject backup{
        {QStringLiteral("hosts"),
         Json::encodeList(hosts, [](const Host &host) { return toJson(host); })}};
    return QJsonDocument(backup).toJson();
}
} // namespace

// The test slots share only m_temp, which is replaced around each run. Stores are locals of the
// slots, so they are gone before the settings they refer to are destroyed.
class TestHostStore : public QObject {
    Q_OBJECT
    std::unique_ptr<TempSettings> m_temp;

    // Valid only between init() and cleanup(), because it dereferences m_temp.
    Defaults &settings() { return m_temp->defaults(); }
    // The settings as a new process would read them; the first object stays in use.
    Defaults &reopen() { return m_temp->reopen(); }

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so rows don't see
    // each other's settings either.
    void init() { m_temp = std::make_unique<TempSettings>(); }
    // Runs after a failed test too, so nothing carries over to the next one.
    void cleanup() { m_temp.reset(); }

    // Gives each of the four lists a different kind of unusable value: cut-off JSON, a number, an
    // empty text, and a well-formed list with one incomplete record. The store must start with
    // empty lists, and a value that held something must be found under the key with "-backup"
    // added.
    void undecodableValuesAreKept()
    {
        // The first record is complete and only the second lacks its path. The store is still
        // expected to load no favourites, so one bad record rejects the whole list, and the backup
        // has to hold both records.
        const QString favoriteWithoutPath = QStringLiteral(
            R"([{"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","host":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","name":"a","path":"/a"},)"
            R"({"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3302","host":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","name":"b"}])");
        settings().set(QStringLiteral("hosts"), QStringLiteral("[{\"port\":"));
        settings().set(QStringLiteral("passwords"), 17); // a setting of the wrong type
        settings().set(QStringLiteral("snippets"), QString());
        settings().set(QStringLiteral("favorites"), favoriteWithoutPath);
        Defaults &settings = reopen();
        HostStore store(settings);
        QVERIFY(store.hosts().isEmpty());
        QVERIFY(store.passwords().isEmpty());
        QVERIFY(store.snippets().isEmpty());
        QVERIFY(store.favorites().isEmpty());
        QCOMPARE(settings.string(QStringLiteral("hosts-backup")), QStringLiteral("[{\"port\":"));
        // The number is backed up in its text form: 17 becomes "17".
        QCOMPARE(settings.string(QStringLiteral("passwords-backup")), QStringLiteral("17"));
        QCOMPARE(settings.string(QStringLiteral("favorites-backup")), favoriteWithoutPath);
        // An empty text holds nothing that could be lost, so it gets no backup.
        QVERIFY(!settings.contains(QStringLiteral("snippets-backup")));
        // The value itself stays until the list changes.
        QCOMPARE(settings.string(QStringLiteral("hosts")), QStringLiteral("[{\"port\":"));

        // The first save replaces the unreadable value, so the next store reads db1 and nothing
        // else.
        store.save(server(QStringLiteral("db1")));
        HostStore again(reopen());
        QCOMPARE(addresses(again.hosts()), QStringList{"db1"});
    }

    // A second bad value must not overwrite the backup of the first.
    void earlierBackupSurvives()
    {
        // With the plain backup name already taken, the new bad value has to go to the next free
        // one, "hosts-backup-2".
        settings().set(QStringLiteral("hosts-backup"), QStringLiteral("first bad value"));
        settings().set(QStringLiteral("hosts"), QStringLiteral("second bad value"));
        {
            // Constructing the store is enough to write the backup; no list has to change.
            HostStore store(reopen());
        }
        {
            HostStore store(reopen());
        } // the same value again: no third copy
        Defaults &settings = reopen();
        QCOMPARE(settings.string(QStringLiteral("hosts-backup")),
                 QStringLiteral("first bad value"));
        QCOMPARE(settings.string(QStringLiteral("hosts-backup-2")),
                 QStringLiteral("second bad value"));
        QVERIFY(!settings.contains(QStringLiteral("hosts-backup-3")));
    }

    // Settings files edited by hand: whatever QSettings makes of the line, the servers the
    // user had are either loaded or kept, word for word, and survive the next save.
    void handWrittenValuesAreNotLost_data()
    {
        // The columns are the raw bytes written after "hosts=", the addresses a store should load
        // from them, and the text expected in the backup.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<QString>("backup"); // null: none
        const QString list =
            QStringLiteral(R"([{"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","address":"a"},)"
                           R"({"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3302","address":"b"}])");
        // Unquoted commas: QSettings reads a list of three texts.
        QTest::newRow("list form") << list.toUtf8() << QStringList() << list;
        // No comma, but QSettings drops the quotes it takes for its own.
        QTest::newRow("one unquoted record") << QByteArray(R"([{"address":"a"}])") << QStringList()
                                             << QStringLiteral(R"([{"address":"a"}])");
        QTest::newRow("number") << QByteArray("42") << QStringList() << QStringLiteral("42");
        // An empty line loads nothing and leaves no backup, the same as an empty text in
        // undecodableValuesAreKept().
        QTest::newRow("empty") << QByteArray() << QStringList() << QString();
        // Outer quotes with escaped inner ones are the form QSettings reads back as a single text.
        // The records have no id and are still loaded.
        QTest::newRow("valid JSON")
            << QByteArray("\"[{\\\"address\\\":\\\"a\\\"},{\\\"address\\\":\\\"b\\\"}]\"")
            << QStringList{"a", "b"} << QString();
        // Quoted properly, so QSettings returns the text intact, and it is the JSON parser that
        // fails at the cut-off second record. The backup holds the text without the escapes.
        QTest::newRow("broken JSON") << QByteArray("\"[{\\\"address\\\":\\\"a\\\"},{\"")
                                     << QStringList() << QStringLiteral(R"([{"address":"a"},{)");
    }
    void handWrittenValuesAreNotLost()
    {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, loaded);
        QFETCH(QString, backup);
        {
            // Written past QSettings, so the line reaches the file exactly as the row gives it.
            // The block closes the file, which flushes it before reopen() reads it.
            QFile file(m_temp->filePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // QSettings keeps keys that have no group in the [General] section of an INI file, so
            // this sets the plain key "hosts".
            file.write("[General]\nhosts=" + line + "\n");
        }
        Defaults &settings = reopen();
        {
            HostStore store(settings);
            QCOMPARE(addresses(store.hosts()), loaded);
            store.save(server(QStringLiteral("new")));
        }
        Defaults &again = reopen();
        // The saved server comes after whatever was loaded: a, b, new for the valid row, and new
        // alone for the rows that load nothing.
        QCOMPARE(addresses(HostStore(again).hosts()), loaded + QStringList{"new"});
        // The test is for null, not for empty: a row without a backup passes a null QString, and
        // then the key must not exist at all.
        if (backup.isNull()) {
            QVERIFY(!again.contains(QStringLiteral("hosts-backup")));
        } else {
            QVERIFY(again.holdsText(QStringLiteral("hosts-backup")));
            QCOMPARE(again.string(QStringLiteral("hosts-backup")), backup);
        }
    }

    // A password with a reference the store does not accept stays in the running list but does not
    // survive the round trip through the settings.
    void onlyValidReferencesAreStored()
    {
        HostStore store(settings());
        QSignalSpy changed(&store, &HostStore::passwordsChanged);
        store.setPasswords(
            {Host::Password{QUuid::createUuid(), QStringLiteral("ok"), QStringLiteral("bw://item")},
             Host::Password{QUuid::createUuid(), QStringLiteral("bad"), QStringLiteral("ssh://x")},
             Host::Password{QUuid::createUuid(), QStringLiteral("empty"), QString()}});
        // Setting three passwords in one call gives one signal, not one for each record.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(store.passwords().size(), 3);
        HostStore again(reopen());
        // Three in memory become two when read back: the ssh reference is dropped, while an empty
        // reference is allowed and kept.
        QCOMPARE(again.passwords().size(), 2);
        QCOMPARE(again.passwords().at(0).name, QStringLiteral("ok"));
        QCOMPARE(again.passwords().at(1).name, QStringLiteral("empty"));
    }

    // Named groups follow the order in which they first appear, not the alphabet: b1 comes before
    // a1, so group b precedes a. The group without a name leads although its server x is second in
    // the list.
    void groupsPutTheUnnamedFirst()
    {
        HostStore store(settings());
        store.setHosts({server("b1", "b"), server("x"), server("a1", "a"), server("b2", "b")});
        const auto groups = store.grouped();
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups.at(0).group, QString());
        QCOMPARE(groups.at(1).group, QStringLiteral("b"));
        QCOMPARE(addresses(groups.at(1).hosts), (QStringList{"b1", "b2"}));
        QCOMPARE(groups.at(2).group, QStringLiteral("a"));
        // Without servers there are no groups, not even the unnamed one.
        store.setHosts({});
        QVERIFY(store.grouped().isEmpty());
    }

    void saveMergesById()
    {
        HostStore store(settings());
        Host a = server("a");
        store.save(a);
        store.save(server("b"));
        a.address = QStringLiteral("a2");
        // The id is already stored, so this replaces the record where it stands; a2 stays ahead of
        // b instead of moving to the end.
        store.save(a);
        QCOMPARE(addresses(store.hosts()), (QStringList{"a2", "b"}));
        QCOMPARE(addresses(HostStore(reopen()).hosts()), (QStringList{"a2", "b"}));
    }

    // The copy goes directly after its original and takes the favourites along under ids of its
    // own, so that editing or removing one set cannot touch the other.
    void duplicateCopiesServerAndFavourites()
    {
        HostStore store(settings());
        const Host original = server("db1");
        store.setHosts({original, server("other")});
        store.addFavorite(QStringLiteral("/srv"), QStringLiteral("srv"), std::nullopt, original.id);
        store.addFavorite(QStringLiteral("/var/www"), QString(), std::nullopt, original.id);
        store.duplicate(original);
        QCOMPARE(addresses(store.hosts()), (QStringList{"db1", "db1", "other"}));
        const Host copy = store.hosts().at(1);
        // server() sets no name, so the name of the copy is made from the address.
        QCOMPARE(copy.name, QStringLiteral("db1 copy"));
        QVERIFY(copy.id != original.id);
        const auto copied = store.favorites(copy.id);
        QCOMPARE(copied.size(), 2);
        QCOMPARE(copied.at(0).path, QStringLiteral("/srv"));
        QVERIFY(copied.at(0).id != store.favorites(original.id).at(0).id);
        QCOMPARE(store.favorites(original.id).size(), 2);
    }

    // Follows one undo command through changes made to the list behind its back. Undo must not
    // bring in a server twice, and redo must cope with servers that are already gone.
    void deleteUndoRedo()
    {
        HostStore store(settings());
        const QList<Host> hosts{server("h0"), server("h1"), server("h2"), server("h3")};
        store.setHosts(hosts);
        QUndoStack undo;
        // Both servers go in a single command, so one undo restores them, each at its old place.
        store.deleteHosts({hosts.at(1).id, hosts.at(3).id}, &undo);
        QCOMPARE(addresses(store.hosts()), (QStringList{"h0", "h2"}));
        QCOMPARE(undo.undoText(), QStringLiteral("Delete 2 Servers"));
        undo.undo();
        QCOMPARE(addresses(store.hosts()), (QStringList{"h0", "h1", "h2", "h3"}));
        // Undo writes to the settings as well, so a restart would not lose the restored servers.
        QCOMPARE(addresses(HostStore(reopen()).hosts()), (QStringList{"h0", "h1", "h2", "h3"}));
        undo.redo();
        QCOMPARE(addresses(store.hosts()), (QStringList{"h0", "h2"}));

        // The user re-created one of them meanwhile: undo brings back only the other.
        store.save(hosts.at(1));
        // The list is h0, h2, h1 at this point. h1 is present and stays where the save put it;
        // only h3 is added.
        undo.undo();
        QCOMPARE(addresses(store.hosts()), (QStringList{"h0", "h2", "h1", "h3"}));

        // A redo names what it removes this time: h3 went meanwhile, only h1 is left.
        store.deleteHosts({hosts.at(3).id});
        // The deletion above was given no undo stack. Had it pushed a command, QUndoStack would
        // have discarded the step that is redone here.
        undo.redo();
        QCOMPARE(undo.undoText(), QStringLiteral("Delete Server"));
        QCOMPARE(addresses(store.hosts()), (QStringList{"h0", "h2"}));

        store.deleteHosts({hosts.at(0).id}, &undo);
        QCOMPARE(undo.undoText(), QStringLiteral("Delete Server"));
        const int steps = undo.count();
        // An id that isn't stored deletes nothing and must not leave an undo step without effect.
        store.deleteHosts({QUuid::createUuid()}, &undo);
        QCOMPARE(undo.count(), steps);
    }

    // Indexes count within the group, and the target is a gap in the order before the move. Moving
    // 0 to 3 turns A1, A2, A3 into A2, A3, A1, and these fill the places 0, 2 and 4 that group a
    // already held, so B1 and B2 do not shift. Moving 1 and 2 to 0 then gives A3, A1, A2.
    void moveWithinAGroup()
    {
        HostStore store(settings());
        store.setHosts({server("A1", "a"), server("B1", "b"), server("A2", "a"), server("B2", "b"),
                        server("A3", "a")});
        store.move(QStringLiteral("a"), {0}, 3);
        QCOMPARE(addresses(store.hosts()), (QStringList{"A2", "B1", "A3", "B2", "A1"}));
        store.move(QStringLiteral("a"), {1, 2}, 0);
        QCOMPARE(addresses(store.hosts()), (QStringList{"A3", "B1", "A1", "B2", "A2"}));
    }

    void favourites()
    {
        HostStore store(settings());
        const QUuid a = QUuid::createUuid();
        const QUuid b = QUuid::createUuid();
        // A name of blanks counts as no name, so the store picks one, here "shop". The local path
        // is stored with the home directory shortened to "~".
        store.addFavorite(QStringLiteral("/var/www/shop/public_html"), QStringLiteral("  "),
                          QDir::homePath() + QStringLiteral("/sites/shop"), a);
        store.addFavorite(QStringLiteral("/x"), QStringLiteral(" X\t"), std::nullopt, b);
        // The same path on the same server is not added again, and the entry already there keeps
        // its name.
        store.addFavorite(QStringLiteral("/var/www/shop/public_html"), QStringLiteral("again"),
                          std::nullopt, a);
        QCOMPARE(store.favorites(a).size(), 1);
        QCOMPARE(store.favorites(a).first().name, QStringLiteral("shop"));
        QCOMPARE(store.favorites(a).first().local,
                 std::optional<QString>(QStringLiteral("~/sites/shop")));
        QCOMPARE(store.favorites(b).first().name, QStringLiteral("X"));
        QVERIFY(store.isFavorite(QStringLiteral("/x"), b));
        // Paths are compared as text, so a trailing slash makes a different path.
        QVERIFY(!store.isFavorite(QStringLiteral("/x/"), b));

        Favorite kept{QUuid::createUuid(), a, QStringLiteral("k"), QStringLiteral("/k"), {}};
        Favorite blank{QUuid::createUuid(), a, QStringLiteral("blank"), QString(), {}};
        // Replaces the favourites of server a only. The one of server b stays and now comes first.
        store.setFavorites({kept, blank}, a);
        QCOMPARE(store.favorites().size(), 2);
        QCOMPARE(store.favorites().last(), kept); // moved to the end, blank path dropped
        store.removeFavorite(QStringLiteral("/x"), b);
        QVERIFY(store.favorites(b).isEmpty());
        QCOMPARE(HostStore(reopen()).favorites(), QList<Favorite>{kept});
    }

    // A server counts as known when its address is stored, even if the port or user differs, so
    // the db1 entry with port 2222 is skipped.
    void importsNewServersFromSshConfig()
    {
        settings().set(QStringLiteral("defaultAgent"), QStringLiteral("1password"));
        HostStore store(settings());
        Host stored = server("db1");
        stored.user = QStringLiteral("root");
        store.setHosts({stored});
        Host sameAddress = server("db1");
        sameAddress.port = 2222;
        Host fresh = server("web");
        Host withAgent = server("ci");
        withAgent.agent = QStringLiteral("bitwarden");
        // Entries are checked against the stored servers but not against each other: both "web"
        // entries are added, which with "ci" makes three.
        QCOMPARE(store.importSSHConfig({sameAddress, fresh, withAgent, server("web")}), 3);
        QCOMPARE(addresses(store.hosts()), (QStringList{"db1", "web", "ci", "web"}));
        // An entry without an agent takes the one from the defaultAgent setting; an entry that
        // names its own keeps it.
        QCOMPARE(store.hosts().at(1).agent, QStringLiteral("1password"));
        QCOMPARE(store.hosts().at(2).agent, QStringLiteral("bitwarden"));
        QCOMPARE(store.importSSHConfig({server("db1")}), 0);
    }

    void exportAndImport()
    {
        HostStore store(settings());
        Host kept = server("kept");
        Host gone = server("gone");
        store.setHosts({kept, gone});
        store.addFavorite(QStringLiteral("/k"), {}, std::nullopt, kept.id);
        store.addFavorite(QStringLiteral("/g"), {}, std::nullopt, gone.id);
        // The second reference has a scheme and nothing after it, so it is left out of the export
        // and one password remains.
        store.setPasswords(
            {Host::Password{QUuid::createUuid(), QStringLiteral("v"), QStringLiteral("op://a/b")},
             Host::Password{QUuid::createUuid(), QStringLiteral("i"), QStringLiteral("op://")}});
        // Deleting the server takes its favourite with it, which is why the export holds one
        // favourite and not two.
        store.deleteHosts({gone.id});
        const QByteArray exported = store.exportBackup();
        QVERIFY(exported.contains("\n    \"favorites\"")); // pretty-printed
        // The order of keys is checked in the raw bytes, because a parsed QJsonObject sorts its
        // keys and could not show it.
        QVERIFY(exported.indexOf("\"favorites\"") < exported.indexOf("\"hosts\""));
        QVERIFY(exported.indexOf("\"address\"") < exported.indexOf("\"agent\""));
        const QJsonObject backup = QJsonDocument::fromJson(exported).object();
        QCOMPARE(backup.keys(), (QStringList{"favorites", "hosts", "passwords", "snippets"}));
        QCOMPARE(backup.value("favorites").toArray().size(), 1);
        QCOMPARE(backup.value("passwords").toArray().size(), 1);

        // Into a store where one server exists under the same id with other content.
        TempSettings elsewhere;
        HostStore other(elsewhere.defaults());
        Host older = kept;
        older.address = QStringLiteral("old address");
        other.setHosts({server("first"), older});
        // The count includes servers that replace a stored one: nothing is added here, yet the
        // result is 1.
        QCOMPARE(awaitTask(other.importBackup(exported)).count, 1);
        QCOMPARE(addresses(other.hosts()), (QStringList{"first", "kept"}));
        QCOMPARE(other.favorites().size(), 1);
        QCOMPARE(other.passwords().size(), 1);
    }

    void serverNamedTwiceInAFileCountsOnce()
    {
        // A server copied within the file by hand keeps its id: the later record is the
        // server, and the count says one.
        HostStore store(settings());
        store.setHosts({server("db1")});
        Host first = server("web1");
        Host second = first;
        second.address = QStringLiteral("web2");
        QCOMPARE(awaitTask(store.importBackup(exportOf({first, second}))).count, 1);
        QCOMPARE(addresses(store.hosts()), (QStringList{"db1", "web2"}));
    }

    // Records with a stored id replace it where it stands; the others follow in the file's
    // order. A server saved while the file is merged is kept as well, before the imported
    // ones or, when the import was done first, after them.
    void importMergesById()
    {
        HostStore store(settings());
        const Host a = server("a");
        const Host b = server("b");
        const Host c = server("c");
        store.setHosts({a, b, c});
        Host a2 = a;
        a2.address = QStringLiteral("a2");
        Host c2 = c;
        c2.address = QStringLiteral("c2");
        // c2 comes before a2 in the file but after it in the expected result, because replaced
        // servers keep their stored places. Server b is not in the file and must stay.
        QList<Host> incoming{c2, server("d"), a2};
        QStringList added{"d"};
        // Enough to be sure the save below comes while the file is merged.
        for (int i = 0; i < 2000; ++i) {
            incoming.append(server(QStringLiteral("e%1").arg(i)));
            added.append(incoming.last().address);
        }
        // Created after setHosts(), so that call isn't counted.
        QSignalSpy changed(&store, &HostStore::hostsChanged);
        QCoro::Task<HostStore::BackupImport> importing = store.importBackup(exportOf(incoming));
        store.save(server("meanwhile"));
        // All 2003 records have different ids and each one counts, the two replacements included.
        // The task is moved because a QCoro::Task cannot be copied.
        QCOMPARE(awaitTask(std::move(importing)).count, int(incoming.size()));
        const QStringList kept{"a2", "b", "c2"};
        const QStringList saved{"meanwhile"};
        const QStringList stored = addresses(store.hosts());
        QVERIFY2(stored == kept + saved + added || stored == kept + added + saved,
                 qPrintable(stored.mid(0, 6).join(u' ')));
        // One signal is for the save and one for the whole import, however many servers it brings.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(addresses(HostStore(reopen()).hosts()), stored);
    }

    // A large file is parsed away from the main thread: its timers keep running meanwhile.
    void largeImportLeavesTheMainThreadFree()
    {
        constexpr int count = 20000;
        QList<Host> hosts;
        hosts.reserve(count);
        for (int i = 0; i < count; ++i) {
            Host host = server(QStringLiteral("host%1.example.net").arg(i), QStringLiteral("g"));
            host.user = QStringLiteral("deploy");
            host.startupCommand = QStringLiteral("cd /srv/app%1 && exec $SHELL -l").arg(i);
            hosts.append(host);
        }
        const QByteArray data = exportOf(hosts);
        HostStore store(settings());
        // Stores one server from the middle of the file beforehand. It has to stay first, with the
        // other 19999 following in file order, so the total is still 20000.
        store.setHosts({hosts.at(count / 2)});
        int ticks = 0;
        QTimer frame;
        frame.setInterval(16);
        connect(&frame, &QTimer::timeout, this, [&ticks] { ++ticks; });
        frame.start();
        QCoro::Task<HostStore::BackupImport> importing = store.importBackup(data);
        // Read after importBackup() has returned, so the ticks compared below can only come from
        // the event loop running while the task is awaited.
        const int ticksAtStart = ticks;
        QCOMPARE(awaitTask(std::move(importing), 120000).count, count);
        QVERIFY(ticks > ticksAtStart);
        QCOMPARE(store.hosts().size(), count);
        QCOMPARE(store.hosts().first().address, hosts.at(count / 2).address);
        QCOMPARE(store.hosts().at(1).address, hosts.at(0).address);
        QCOMPARE(store.hosts().last().address, hosts.last().address);
    }

    // A port the server editor would not save is refused as it is there: the server comes
    // with the port a new server has, everything else as the file gave it, and the import
    // says which port it refused. The last record of a server named twice is the one told of.
    void importRefusesAPortOutOfRange_data()
    {
        // The rows lie on both sides of each limit: 0 and 65536 are refused, 1 and 65535 are
        // accepted.
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("refused");
        QTest::newRow("-1") << -1 << true;
        QTest::newRow("0") << 0 << true;
        QTest::newRow("70000") << 70000 << true;
        QTest::newRow("65536") << 65536 << true;
        QTest::newRow("the lowest") << 1 << false;
        QTest::newRow("the highest") << 65535 << false;
        QTest::newRow("2222") << 2222 << false;
    }
    void importRefusesAPortOutOfRange()
    {
        QFETCH(int, port);
        QFETCH(bool, refused);
        HostStore store(settings());
        Host host = server("web", "g");
        host.user = QStringLiteral("deploy");
        host.port = port;
        Host earlier = host;
        // Shares its id with host but has the opposite outcome: a good port when the last record
        // is refused, a bad one when it is accepted. A report based on the earlier record would
        // therefore fail in every row.
        earlier.port = refused ? 2222 : 0;
        const Host fine = server("db");
        const HostStore::BackupImport done =
            awaitTask(store.importBackup(exportOf({earlier, fine, host})));
        // Three records but two ids, so two servers.
        QCOMPARE(done.count, 2);
        Host imported = host;
        imported.port = refused ? 22 : port;
        // The values come from the last record, but the place is that of the first: web stays
        // ahead of db.
        QCOMPARE(store.hosts(), (QList<Host>{imported, fine}));
        QCOMPARE(HostStore(reopen()).hosts(), store.hosts());
        using Refused = HostStore::BackupImport::RefusedPort;
        // The report pairs the server as it was stored with the port from the file. For 70000 that
        // is a server with port 22 and the number 70000.
        const QList<Refused> told =
            refused ? QList<Refused>{Refused{imported, port}} : QList<Refused>{};
        QCOMPARE(done.refusedPorts, told);
    }

    // Covers text that isn't JSON, a wrong top level, a missing host list, and records that can't
    // be decoded. In the last row the host list itself is fine, so a bad favourite alone is enough
    // to refuse the file.
    void importRefusesWhatIsNotAnExport_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("not json") << QByteArray("<plist/>");
        QTest::newRow("no hosts") << QByteArray(R"({"snippets":[]})");
        QTest::newRow("array") << QByteArray("[]");
        QTest::newRow("malformed server") << QByteArray(R"({"hosts":[{"port":"x"}]})");
        QTest::newRow("malformed favourite") << QByteArray(R"({"hosts":[],"favorites":[{}]})");
    }
    void importRefusesWhatIsNotAnExport()
    {
        QFETCH(QByteArray, data);
        HostStore store(settings());
        store.setHosts({server("db1")});
        QSignalSpy changed(&store, &HostStore::hostsChanged);
        // An error inside the coroutine comes out of awaitTask() as an exception. Each row expects
        // the same message, whatever the cause.
        try {
            awaitTask(store.importBackup(data));
            QFAIL("the import was accepted");
        } catch (const Json::DecodingError &error) {
            QCOMPARE(error.message(), QStringLiteral("This file is not a Quillmere export."));
        }
        // A refused file changes nothing: there is no signal, and the settings still hold db1
        // alone.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(addresses(HostStore(reopen()).hosts()), QStringList{"db1"});
    }

    // Theme names are matched with case, so "mine" is not renamed along with "Mine".
    void renameTheme()
    {
        HostStore store(settings());
        Host a = server("a");
        a.theme = QStringLiteral("Mine");
        Host b = server("b");
        b.theme = QStringLiteral("mine");
        store.setHosts({a, b});
        store.renameTheme(QStringLiteral("Mine"), QStringLiteral("Ours"));
        QCOMPARE(store.hosts().at(0).theme, QStringLiteral("Ours"));
        QCOMPARE(store.hosts().at(1).theme, QStringLiteral("mine"));
    }
};

// Creates a QCoreApplication, which supplies the event loop that the timer and the awaited tasks
// need, without requiring a display.
QTEST_GUILESS_MAIN(TestHostStore)
#include "tst_hoststore.moc"
