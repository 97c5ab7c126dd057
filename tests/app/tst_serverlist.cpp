/*
 * Checks the logic behind the list of servers, without windows or connections: which groups a
 * search shows, which groups are collapsed, what submitting the search field opens, which overlay
 * appears and what the rows say. Short text specs are turned into hosts and grouped, and results
 * are flattened back to text, so the tables read as plain strings. The submission and overlay
 * tests pass the outcome of the filter on to the function under test, so a change in filtering
 * shows up there too. Tests that write settings create their own temporary ones; what the tests
 * share is constant.
 */
#include "TempSettings.h"
#include "app/ServerList.h"
#include "app/ServerListSettings.h"
#include "platform/Defaults.h"

#include <QTest>

namespace {

// A server written as "group/name/[user@]address[:port]".
Host server(const QString &spec)
{
    // Empty parts are kept, so "//db1" gives an empty group, an empty name and "db1". All three
    // parts must be there, and no part may contain a slash itself.
    const QStringList parts = spec.split(QLatin1Char('/'));
    // The result is dereferenced unchecked: a spec must hold an address that the quick parser
    // accepts. User and port come from this parse; group and name are set on top of it.
    Host host = *Host::quick(parts.at(2));
    host.group = parts.at(0);
    host.name = parts.at(1);
    return host;
}

// Keeps the order of the specs, which stands for the store order in the tests below.
QList<Host> servers(const QStringList &specs)
{
    QList<Host> hosts;
    for (const QString &spec : specs)
        hosts.append(server(spec));
    return hosts;
}

// The grouping the store hands out: groups by first appearance, the unnamed group first.
QList<HostStore::Group> grouped(const QList<Host> &hosts)
{
    QList<HostStore::Group> groups;
    for (const Host &host : hosts) {
        // Names are compared exactly, so "Web" and "web" become two groups.
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const HostStore::Group &g) { return g.group == host.group; });
        if (it == groups.end()) {
            groups.append({host.group, {}});
            // Appending may move the list's storage, so the iterator is taken anew and points at
            // the group just added.
            it = groups.end() - 1;
        }
        it->hosts.append(host);
    }
    // The partition has to be stable: the named groups must stay in order of first appearance. The
    // constant below starts as Web, unnamed, web, DB and ends as unnamed, Web, web, DB.
    std::stable_partition(groups.begin(), groups.end(),
                          [](const HostStore::Group &g) { return g.group.isEmpty(); });
    return groups;
}

// "group: address address | group: address"; the unnamed group reads ": address".
QString shape(const QList<HostStore::Group> &groups)
{
    // Only group names and addresses end up in the text. A group left without hosts would still
    // appear as "name: ", so a filter that kept emptied groups would fail the comparison.
    QStringList parts;
    for (const HostStore::Group &group : groups) {
        QStringList addresses;
        for (const Host &host : group.hosts)
            addresses << host.address;
        parts << group.group + QStringLiteral(": ") + addresses.join(QLatin1Char(' '));
    }
    return parts.join(QStringLiteral(" | "));
}

// Chosen so that the search rows can tell rules apart: two groups that differ only in case, two
// servers without a group that are not neighbours, one port other than 22, and "alice" once as a
// user and once inside a name.
const QStringList Store{
    QStringLiteral("Web/front/www@web1"), QStringLiteral("//db1"),
    QStringLiteral("Web/back/web2:2222"), QStringLiteral("web/lower/web3"),
    QStringLiteral("DB/main/alice@db2"),  QStringLiteral("/Alice's box/10.0.0.9"),
};

} // namespace

// Qt Test runs each function ending in _data first, then calls the function of the same name once
// for every row, with the columns fetched by name.
class TestServerList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shownGroups_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("expected");
        const QString all = QStringLiteral(": db1 10.0.0.9 | Web: web1 web2 | web: web3 | DB: db2");
        QTest::newRow("empty: all, unnamed first") << "" << all;
        QTest::newRow("only blanks") << " \t " << all;
        // The search ignores case while grouping does not: "WEB" finds web1, web2 and web3 by
        // address, and web3 still stands in its own group.
        QTest::newRow("address, any case, groups apart by case") << "WEB"
                                                                 << "Web: web1 web2 | web: web3";
        QTest::newRow("blanks around") << "  web2\t"
                                       << "Web: web2";
        QTest::newRow("name") << "lower"
                              << "web: web3";
        QTest::newRow("user and name") << "alice"
                                       << ": 10.0.0.9 | DB: db2";
        QTest::newRow("group name is not searched") << "DB"
                                                    << ": db1 | DB: db2";
        // 2222 occurs in the data only as the port of web2, so a match here would mean that ports
        // are searched.
        QTest::newRow("port is not searched") << "2222"
                                              << "";
        // These are the names of two different servers. The text is not split into alternative
        // words, otherwise web1 and web2 would both be shown.
        QTest::newRow("space inside") << "front back"
                                      << "";
    }

    void shownGroups()
    {
        QFETCH(QString, search);
        QFETCH(QString, expected);
        QCOMPARE(shape(ServerList::shownGroups(grouped(servers(Store)), search)), expected);
    }

    // The setting holds one group name per line.
    void collapsedNames_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("nothing") << "" << QStringList{};
        QTest::newRow("two") << "A\nB" << QStringList{"A", "B"};
        // Blanks around a name belong to it and are kept, because names are later compared
        // exactly; only lines with nothing in them are dropped.
        QTest::newRow("empty lines left out") << "\nA\n\n B \n" << QStringList{"A", " B "};
        // Reading does not remove duplicates. That is left to the next change of the group, which
        // drops every copy.
        QTest::newRow("a name twice") << "A\nA" << QStringList{"A", "A"};
        QTest::newRow("only line feeds split") << "A\tB\rC" << QStringList{"A\tB\rC"};
    }

    void collapsedNames()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, names);
        QCOMPARE(ServerList::collapsedNames(stored), names);
    }

    void isExpanded_data()
    {
        QTest::addColumn<QStringList>("collapsed");
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("expanded");
        QTest::newRow("not listed") << QStringList{"B"} << "A" << true;
        QTest::newRow("listed") << QStringList{"B", "A"} << "A" << false;
        QTest::newRow("exact case") << QStringList{"a"} << "A" << true;
        QTest::newRow("exact spaces") << QStringList{"A "} << "A" << true;
        // Even if the list holds an empty name, this group stays open: without a header there
        // would be nothing to click to open it again.
        QTest::newRow("unnamed group has no header") << QStringList{""} << "" << true;
    }

    void isExpanded()
    {
        QFETCH(QStringList, collapsed);
        QFETCH(QString, group);
        QFETCH(bool, expanded);
        QCOMPARE(ServerList::isExpanded(collapsed, group), expanded);
    }

    // The expected lists follow one rule: every copy of the name goes, and collapsing then appends
    // it once at the end.
    void withExpanded_data()
    {
        QTest::addColumn<QStringList>("collapsed");
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<QStringList>("result");
        QTest::newRow("collapse") << QStringList{} << "A" << false << QStringList{"A"};
        QTest::newRow("collapse a second")
            << QStringList{"A"} << "B" << false << QStringList{"A", "B"};
        QTest::newRow("expand leaves the other")
            << QStringList{"A", "B"} << "A" << true << QStringList{"B"};
        QTest::newRow("expand removes every copy")
            << QStringList{"A", "B", "A"} << "A" << true << QStringList{"B"};
        // Removing A from A, B leaves B, and appending A gives B, A. A name is therefore never
        // added twice by collapsing it again.
        QTest::newRow("collapse again moves to the end")
            << QStringList{"A", "B"} << "A" << false << QStringList{"B", "A"};
        QTest::newRow("expand an expanded one")
            << QStringList{"B"} << "A" << true << QStringList{"B"};
    }

    void withExpanded()
    {
        QFETCH(QStringList, collapsed);
        QFETCH(QString, group);
        QFETCH(bool, expanded);
        QFETCH(QStringList, result);
        QCOMPARE(ServerList::withExpanded(collapsed, group, expanded), result);
    }

    void setExpandedWritesTheSetting()
    {
        TempSettings settings;
        ServerList::setExpanded(settings.defaults(), QStringLiteral("A"), false);
        ServerList::setExpanded(settings.defaults(), QStringLiteral("B"), false);
        // The order of collapsing is the order of the lines, joined by a line feed with none at
        // the end.
        QCOMPARE(settings->string(Settings::CollapsedGroups), QStringLiteral("A\nB"));
        ServerList::setExpanded(settings.defaults(), QStringLiteral("A"), true);
        // Read through reopen() and not through the object just written to, so the check covers
        // what was stored.
        QCOMPARE(settings.reopen().string(Settings::CollapsedGroups), QStringLiteral("B"));
        // The unnamed group cannot be collapsed.
        ServerList::setExpanded(settings.defaults(), QString(), false);
        // The text must be exactly the same as before. An added empty line would be ignored on
        // reading but would fail here.
        QCOMPARE(settings->string(Settings::CollapsedGroups), QStringLiteral("B"));
    }

    // A value written by hand that does not read as text (unquoted commas make a list):
    // nothing is collapsed, and the first change keeps the old value as a backup.
    void valueThatIsNotTextLosesNothing()
    {
        TempSettings settings;
        settings->set(Settings::CollapsedGroups, QStringList{"A", "B"});
        // Makes sure the list written above really comes back as something other than text;
        // otherwise the rest of the test would check the ordinary case.
        QVERIFY(!settings.reopen().holdsText(Settings::CollapsedGroups));
        Defaults &reader = settings.reopen();
        QCOMPARE(ServerList::collapsedNames(reader), QStringList{});
        // Taken before the change below, which replaces the value it is read from.
        const QString original = reader.originalText(Settings::CollapsedGroups);
        // Without this, the last comparison could pass with two empty strings, that is, with no
        // backup at all.
        QVERIFY(!original.isEmpty());
        ServerList::setExpanded(reader, QStringLiteral("C"), false);
        QCOMPARE(reader.string(Settings::CollapsedGroups), QStringLiteral("C"));
        // The backup lies beside the setting, under the same key with this suffix.
        const QString backup = Settings::CollapsedGroups + QStringLiteral("-backup");
        QCOMPARE(reader.string(backup), original);
    }

    void submission_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("search");
        // "stored N" (the Nth stored server), "quick user address port agent", or "none".
        QTest::addColumn<QString>("expected");
        // Both addresses end in 1, so "1" shows both, while "db" shows only the second, at index 1
        // counted from zero.
        const QStringList two{QStringLiteral("/web/web1"), QStringLiteral("/db/db1")};
        QTest::newRow("empty store, empty search") << QStringList{} << ""
                                                   << "none";
        // A single server on show is opened even though nothing was typed.
        QTest::newRow("one stored, empty search") << QStringList{"/only/one"} << ""
                                                  << "stored 0";
        QTest::newRow("one shown") << two << "db"
                                   << "stored 1";
        QTest::newRow("one shown among blanks") << two << " web\t"
                                                << "stored 0";
        QTest::newRow("two shown") << two << ""
                                   << "none";
        // With more than one server shown nothing is opened: neither the first of them nor a
        // server read from the typed text.
        QTest::newRow("two shown by search") << two << "1"
                                             << "none";
        QTest::newRow("typed server") << QStringList{} << "alice@db1:2222"
                                      << "quick alice db1 2222 work";
        // The dash stands for an empty user, since the expected text is split at spaces. Port 22
        // is filled in when none is typed.
        QTest::newRow("typed without user") << two << "db9"
                                            << "quick - db9 22 work";
        QTest::newRow("typed with blanks") << two << " db9 "
                                           << "quick - db9 22 work";
        QTest::newRow("space inside") << two << "db 9"
                                      << "none";
        QTest::newRow("bad port") << two << "db9:0"
                                  << "none";
        // ssh would read such a text as an option and not as a host name, so it must not become a
        // server.
        QTest::newRow("option-like") << two << "-oProxyCommand=x"
                                     << "none";
    }

    void submission()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, search);
        QFETCH(QString, expected);
        // Kept in a variable because the opened server is compared with an entry of this very
        // list, found by its index in store order.
        const QList<Host> hosts = servers(stored);
        const QList<HostStore::Group> shown = ServerList::shownGroups(grouped(hosts), search);
        const std::optional<Host> opened =
            ServerList::submission(shown, search, QStringLiteral("work"));
        const QStringList want = expected.split(QLatin1Char(' '));
        if (want.first() == QLatin1String("none")) {
            QVERIFY(!opened);
        } else if (want.first() == QLatin1String("stored")) {
            QVERIFY(opened);
            QCOMPARE(*opened, hosts.at(want.at(1).toInt()));
        } else {
            QVERIFY(opened);
            QCOMPARE(opened->user, want.at(1) == QLatin1String("-") ? QString() : want.at(1));
            QCOMPARE(opened->address, want.at(2));
            QCOMPARE(opened->port, want.at(3).toInt());
            QCOMPARE(opened->agent, want.at(4));
            QVERIFY(opened->name.isEmpty());
            QVERIFY(opened->group.isEmpty());
            // A typed server needs an id of its own, or it could be taken for one of the stored
            // servers.
            for (const Host &host : hosts)
                QVERIFY(host.id != opened->id);
        }
    }

    void quickHostKeepsItsOwnAgent()
    {
        // A typed server never names an agent, so the default always fills it in; an empty
        // default leaves it empty.
        QCOMPARE(ServerList::quickHost(QStringLiteral("db1"), QString())->agent, QString());
        QCOMPARE(ServerList::quickHost(QStringLiteral("db1"), QStringLiteral("1password"))->agent,
                 QStringLiteral("1password"));
        QVERIFY(!ServerList::quickHost(QStringLiteral(""), QStringLiteral("1password")));
    }

    void overlay_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("connect");
        using Kind = ServerList::Overlay::Kind;
        const QStringList one{QStringLiteral("/web/web1")};
        QTest::newRow("empty store, empty search")
            << QStringList{} << "" << int(Kind::NoServers) << "No Servers Yet"
            << "Click + to add a server, or type user@server in the search field."
            << "";
        // Differs from the row above by one blank: the filter treats blanks as no search, but the
        // overlay goes by the text as typed and reports no results for it.
        QTest::newRow("empty store, a space")
            << QStringList{} << " " << int(Kind::NoResults) << "No Results for “ ”"
            << ""
            << "";
        QTest::newRow("something shown") << one << "" << int(Kind::None) << ""
                                         << ""
                                         << "";
        QTest::newRow("shown by search") << one << "WEB" << int(Kind::None) << ""
                                         << ""
                                         << "";
        QTest::newRow("no match, space inside")
            << one << "no such" << int(Kind::NoResults) << "No Results for “no such”"
            << ""
            << "";
        QTest::newRow("empty store, typed server")
            << QStringList{} << "alice@db1:2222" << int(Kind::QuickConnect) << "Quick Connect"
            << "No server found matching \"alice@db1:2222\"."
            << "Connect to alice@db1:2222";
        // The texts quote the search with its blanks, hence the two spaces after "to" in the
        // label.
        QTest::newRow("no match, typed server")
            << one << " db9 " << int(Kind::QuickConnect) << "Quick Connect"
            << "No server found matching \" db9 \"."
            << "Connect to  db9 ";
        // 99999 is above the highest port, 65535, so the text names no server and no quick
        // connection is offered.
        QTest::newRow("bad port") << one << "db9:99999" << int(Kind::NoResults)
                                  << "No Results for “db9:99999”"
                                  << ""
                                  << "";
    }

    void overlay()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, search);
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, description);
        QFETCH(QString, connect);
        const QList<Host> hosts = servers(stored);
        const QList<HostStore::Group> shown = ServerList::shownGroups(grouped(hosts), search);
        // The number of stored servers is passed separately, because an empty list of shown groups
        // does not tell an empty store from a search without a match.
        const ServerList::Overlay overlay =
            ServerList::overlay(int(hosts.size()), shown, search, QStringLiteral("work"));
        QCOMPARE(int(overlay.kind), kind);
        QCOMPARE(overlay.title(), title);
        QCOMPARE(overlay.description(), description);
        QCOMPARE(overlay.connectLabel(), connect);
        // Only this kind carries a host and a label for saving; for every other kind both must be
        // absent. The host already has the default agent passed in above.
        if (overlay.kind == ServerList::Overlay::Kind::QuickConnect) {
            QCOMPARE(overlay.saveLabel(), QStringLiteral("Save and Connect"));
            QVERIFY(overlay.host);
            QCOMPARE(overlay.host->agent, QStringLiteral("work"));
            QCOMPARE(overlay.symbol(), QStringLiteral("bolt.horizontal"));
        } else {
            QVERIFY(overlay.saveLabel().isEmpty());
            QVERIFY(!overlay.host);
        }
    }

    void overlayTextsAreOneLine()
    {
        // A pasted text with a tab shows on one line; the host it names is not affected.
        const ServerList::Overlay overlay =
            ServerList::overlay(1, {}, QStringLiteral("a\tb\nc"), QString());
        // The text has blanks inside, so it names no server, and the stored count of 1 rules out
        // the message for an empty store.
        QCOMPARE(overlay.kind, ServerList::Overlay::Kind::NoResults);
        QCOMPARE(overlay.title(), QStringLiteral("No Results for “a b c”"));
    }

    void reachabilityKey_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<bool>("showStatus");
        QTest::addColumn<QStringList>("key");
        // Groups B, unnamed, A: neither sorted nor with the unnamed group first, so the key can be
        // seen to follow the store and not the order on screen.
        const QStringList hosts{QStringLiteral("B/n1/bob@db1:2222"), QStringLiteral("/n2/db1"),
                                QStringLiteral("A/n3/[::1]")};
        // The user is left out and the port is always written: bob@db1:2222 gives "db1:2222" and
        // plain db1 gives "db1:22". Two servers with the same address but different ports stay two
        // entries.
        QTest::newRow("in store order, all groups")
            << hosts << true << QStringList{"db1:2222", "db1:22", "[::1]:22"};
        // With the dots hidden the key is empty, the same as with no servers at all.
        QTest::newRow("dots hidden") << hosts << false << QStringList{};
        QTest::newRow("no servers") << QStringList{} << true << QStringList{};
    }

    void reachabilityKey()
    {
        QFETCH(QStringList, stored);
        QFETCH(bool, showStatus);
        QFETCH(QStringList, key);
        QCOMPARE(ServerList::reachabilityKey(servers(stored), showStatus), key);
    }

    // Only the address and the port start a new check.
    void reachabilityKeyFollowsAddressAndPort_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("changes");
        QTest::newRow("address") << "address" << true;
        QTest::newRow("port") << "port" << true;
        QTest::newRow("name") << "name" << false;
        QTest::newRow("user") << "user" << false;
        QTest::newRow("group") << "group" << false;
        QTest::newRow("colour") << "color" << false;
    }

    void reachabilityKeyFollowsAddressAndPort()
    {
        QFETCH(QString, field);
        QFETCH(bool, changes);
        const QList<Host> before = servers({QStringLiteral("G/web/www@web1")});
        // A copy, not a second call of the helper, so that the two lists differ in the edited
        // field and nothing else. Taking a changeable reference below detaches the copy and leaves
        // the first list as it was.
        QList<Host> after = before;
        Host &edited = after.first();
        // The last branch takes every name not listed, so a new row needs a branch of its own or
        // it will edit the colour.
        if (field == QLatin1String("address"))
            edited.address = QStringLiteral("web2");
        else if (field == QLatin1String("port"))
            edited.port = 2200;
        else if (field == QLatin1String("name"))
            edited.name = QStringLiteral("other");
        else if (field == QLatin1String("user"))
            edited.user = QStringLiteral("root");
        else if (field == QLatin1String("group"))
            edited.group = QStringLiteral("H");
        else
            edited.color = QStringLiteral("red");
        // Proves that the edit took effect. Otherwise the rows that expect an unchanged key would
        // pass without testing anything.
        QVERIFY(edited != before.first());
        QCOMPARE(ServerList::reachabilityKey(after, true) !=
                     ServerList::reachabilityKey(before, true),
                 changes);
    }

    void rowTexts_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("addressLine");
        QTest::newRow("name and user") << "/Web/www@web1"
                                       << "Web"
                                       << "www@web1:22";
        // Without a name the address serves as the title, without the port; and without a user the
        // address line has no "@".
        QTest::newRow("no name") << "//web1:2222"
                                 << "web1"
                                 << "web1:2222";
        QTest::newRow("port 22 shown") << "/n/db1"
                                       << "n"
                                       << "db1:22";
        // The whole text is taken as the address, and its last "1" is not read as a port. The line
        // then adds ":22" without brackets.
        QTest::newRow("IPv6") << "//fe80::1"
                              << "fe80::1"
                              << "fe80::1:22";
    }

    void rowTexts()
    {
        QFETCH(QString, spec);
        QFETCH(QString, title);
        QFETCH(QString, addressLine);
        const Host host = server(spec);
        QCOMPARE(ServerList::title(host), title);
        QCOMPARE(ServerList::addressLine(host), addressLine);
    }

    void namesOnOneLine()
    {
        Host host;
        // Each separator becomes one space and runs are not merged: the carriage return and line
        // feed after "c" give two spaces. U+2028, the Unicode line separator, counts as well.
        host.name = QStringLiteral("a\tb\nc\r\nd\u2028e");
        host.user = QStringLiteral("x\ty");
        host.address = QStringLiteral("db1");
        QCOMPARE(ServerList::title(host), QStringLiteral("a b c  d e"));
        // The user is flattened in the same way as the name. Port 22 comes from the host's
        // default, as none was set.
        QCOMPARE(ServerList::addressLine(host), QStringLiteral("x y@db1:22"));
    }
};

// Runs with a core application only, so the tests need no display and must not create widgets or
// other GUI objects.
QTEST_GUILESS_MAIN(TestServerList)
#include "tst_serverlist.moc"
