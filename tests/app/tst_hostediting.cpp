/*
 * Runs the HostEditing functions on hosts, favourites and texts built in memory, with no window or
 * store involved. Qt Test pairs each slot with the "_data" slot of the same name: the data slot
 * fills a table, and the test slot then runs once per row and fetches its columns by name and
 * type. The tests share no state, so their order does not matter. A column renamed in one slot
 * must be renamed in the other as well.
 */
#include "app/HostEditing.h"

#include <QTest>

using Passwords = QList<Host::Password>;

namespace {

// Leaves the id as Host::Password creates it; savedCleansReferences compares ids to follow an
// entry through the cleaning.
Host::Password reference(const QString &ref, const QString &name = {})
{
    Host::Password password;
    password.name = name;
    password.ref = ref;
    return password;
}

// Takes the port as a plain int so that impossible ports such as -22 or 65536 reach canSave
// unchanged.
Host server(const QString &address, int port, const Passwords &passwords = {})
{
    Host host;
    host.address = address;
    host.port = port;
    host.passwords = passwords;
    return host;
}

Favorite favorite(const QString &name, const QString &path)
{
    Favorite result;
    result.name = name;
    result.path = path;
    return result;
}

} // namespace

// The editor's rules on the copy: when Save is offered, what Save stores, the favourites as
// written back and the group menu's names.
class TestHostEditing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void canSave_data()
    {
        QTest::addColumn<Host>("host");
        QTest::addColumn<bool>("expected");
        QTest::newRow("plain") << server(QStringLiteral("db1"), 22) << true;
        QTest::newRow("empty address") << server(QString(), 22) << false;
        QTest::newRow("only spaces") << server(QStringLiteral("   "), 22) << false;
        QTest::newRow("only a line break") << server(QStringLiteral("\n\t"), 22) << false;
        QTest::newRow("port 0") << server(QStringLiteral("db1"), 0) << false;
        QTest::newRow("port 65536") << server(QStringLiteral("db1"), 65536) << false;
        QTest::newRow("port 1") << server(QStringLiteral("db1"), 1) << true;
        QTest::newRow("port 65535") << server(QStringLiteral("db1"), 65535) << true;
        QTest::newRow("negative port") << server(QStringLiteral("db1"), -22) << false;
        // An empty reference must not block Save, because saved() drops such entries anyway.
        QTest::newRow("empty new reference")
            << server(QStringLiteral("db1"), 22, {reference({})}) << true;
        // A scheme with nothing behind it is not a usable reference.
        QTest::newRow("op:// alone")
            << server(QStringLiteral("db1"), 22, {reference(QStringLiteral("op://"))}) << false;
        QTest::newRow("upper-case scheme")
            << server(QStringLiteral("db1"), 22, {reference(QStringLiteral("OP://v/i/p"))})
            << false;
        QTest::newRow("quoted valid reference")
            << server(QStringLiteral("db1"), 22, {reference(QStringLiteral("\"bw://item\"\n"))})
            << true;
        // The valid entry comes first, so a check that stopped after one reference would wrongly
        // offer Save.
        QTest::newRow("second of two invalid")
            << server(QStringLiteral("db1"), 22,
                      {reference(QStringLiteral("keychain://a")), reference(QStringLiteral("x"))})
            << false;
    }
    void canSave()
    {
        QFETCH(Host, host);
        QFETCH(bool, expected);
        QCOMPARE(HostEditing::canSave(host), expected);
    }

    void savedTrimsOnlyTheConnectionTexts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("kept");
        QTest::newRow("spaces") << QStringLiteral("  db1  ") << QStringLiteral("db1")
                                << QStringLiteral("  db1  ");
        QTest::newRow("line breaks")
            << QStringLiteral("\ndb1\r\n") << QStringLiteral("db1") << QStringLiteral("\ndb1\r\n");
        // Trimming removes only the blanks around the text; a leading dash is neither rejected nor
        // changed.
        QTest::newRow("dash stays a name")
            << QStringLiteral(" -oProxy ") << QStringLiteral("-oProxy")
            << QStringLiteral(" -oProxy ");
    }
    void savedTrimsOnlyTheConnectionTexts()
    {
        QFETCH(QString, typed);
        QFETCH(QString, address);
        QFETCH(QString, kept);
        // The same typed text goes into seven fields, so one row shows both sides of the rule:
        // address, user and group lose their outer whitespace, the other four keep it.
        Host host = server(typed, 22);
        host.user = typed;
        host.group = typed;
        host.name = typed;
        host.keyPath = typed;
        host.agentPath = typed;
        host.startupCommand = typed;
        const Host result = HostEditing::saved(host);
        QCOMPARE(result.address, address);
        QCOMPARE(result.user, address);
        QCOMPARE(result.group, address);
        QCOMPARE(result.name, kept);
        QCOMPARE(result.keyPath, kept);
        QCOMPARE(result.agentPath, kept);
        QCOMPARE(result.startupCommand, kept);
        // The id has to survive, since the store uses it to replace the server instead of adding
        // another.
        QCOMPARE(result.id, host.id);
    }

    void savedCleansReferences()
    {
        const Host::Password quoted =
            reference(QStringLiteral(" 'op://vault/item/password'\n"), QStringLiteral(" root "));
        // Blanks around an empty pair of quotes: nothing is left after cleaning, so the entry is
        // dropped even though it has a name.
        const Host::Password empty = reference(QStringLiteral("  \"\" "), QStringLiteral("x"));
        const Host::Password plain = reference(QStringLiteral("bw://item"), QStringLiteral("a"));
        // Shares its name with the entry before it; equal names are not merged.
        const Host::Password same = reference(QStringLiteral("keychain://k"), QStringLiteral("a"));
        const Host result =
            HostEditing::saved(server(QStringLiteral("db1"), 22, {quoted, empty, plain, same}));
        // Four go in and three come out, in their old order, with only the empty one missing.
        QCOMPARE(result.passwords.size(), 3);
        QCOMPARE(result.passwords.at(0).id, quoted.id);
        QCOMPARE(result.passwords.at(0).name, QStringLiteral("root"));
        QCOMPARE(result.passwords.at(0).ref, QStringLiteral("op://vault/item/password"));
        QCOMPARE(result.passwords.at(1), plain);
        QCOMPARE(result.passwords.at(2), same);
    }

    void savedFavorites_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("kept") << QStringLiteral("Site") << QStringLiteral("/var/www")
                              << QStringLiteral("Site");
        QTest::newRow("blanks trimmed")
            << QStringLiteral(" \tSite \t") << QStringLiteral("/x") << QStringLiteral("Site");
        // The expected name comes from nameFor with no other names given, so the row follows that
        // function's rule instead of repeating it.
        QTest::newRow("cleared") << QString() << QStringLiteral("/srv/app")
                                 << Favorite::nameFor(QStringLiteral("/srv/app"), {});
        QTest::newRow("only spaces") << QStringLiteral("   ") << QStringLiteral("/srv/app")
                                     << Favorite::nameFor(QStringLiteral("/srv/app"), {});
        // Only spaces and tabs count as blank in a favourite's name. A line break is kept and so
        // does not trigger the derived name, unlike in an address, where it is trimmed.
        QTest::newRow("a line break stays")
            << QStringLiteral("\n") << QStringLiteral("/srv/app") << QStringLiteral("\n");
    }
    void savedFavorites()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        Favorite first = favorite(name, path);
        // The local folder is set to show that cleaning the name leaves the rest of the favourite
        // alone.
        first.local = QStringLiteral("~/site");
        // Needs no cleaning, so it must come back equal in every compared field and still in
        // second place.
        const Favorite second = favorite(QStringLiteral("Other"), QStringLiteral("/other"));
        const QList<Favorite> result = HostEditing::savedFavorites({first, second});
        QCOMPARE(result.size(), 2);
        QCOMPARE(result.at(0).name, expected);
        QCOMPARE(result.at(0).id, first.id);
        QCOMPARE(result.at(0).local, first.local);
        QCOMPARE(result.at(1), second);
    }

    void groupChoices_data()
    {
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << QStringList() << QStringList();
        QTest::newRow("repeats once")
            << QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")}
            << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        // Order follows character codes: "B" is 66, "a" is 97 and "b" is 98. "B" and "b" also stay
        // two separate groups.
        QTest::newRow("case-sensitive order")
            << QStringList{QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("a")}
            << QStringList{QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b")};
        QTest::newRow("empty left out")
            << QStringList{QString(), QStringLiteral("x")} << QStringList{QStringLiteral("x")};
    }
    void groupChoices()
    {
        QFETCH(QStringList, groups);
        QFETCH(QStringList, expected);
        QCOMPARE(HostEditing::groupChoices(groups), expected);
    }

    void typedPort_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("number") << QStringLiteral("2222") << 2222;
        QTest::newRow("zero is read") << QStringLiteral("0") << 0;
        // typedPort reads the number without judging its range; canSave is what refuses 70000.
        QTest::newRow("out of range is read") << QStringLiteral("70000") << 70000;
        // Text that is not a whole number becomes 0, a port canSave refuses, so unreadable input
        // cannot be saved.
        QTest::newRow("letters") << QStringLiteral("ssh") << 0;
        QTest::newRow("a number and a letter") << QStringLiteral("2x") << 0;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("blanks") << QStringLiteral(" \t") << 0;
        QTest::newRow("decimal") << QStringLiteral("22.5") << 0;
    }
    void typedPort()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(HostEditing::typedPort(text), expected);
    }
};

// No widgets are used, so a core application without a GUI is enough. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestHostEditing)
#include "tst_hostediting.moc"
