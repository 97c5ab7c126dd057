/*
 * Checks the menus as plain text: a test sets up a TerminalMenus::State, or a HostStore for the
 * server list, asks TerminalMenus for the menu and compares its entries, flattened by lines(),
 * with a list of expected strings. One comparison thus covers order, wording, check marks,
 * disabled entries and the action behind an entry. Title, symbol, tool tip and the menu's own
 * enabled flag are not part of those strings and are compared separately where they matter.
 */
#include "TempSettings.h"
#include "TestHosts.h"
#include "model/HostStore.h"
#include "terminal/TerminalMenus.h"

#include <QTest>

// Test table columns hold these lists as values, which needs types known to Qt's meta-type system.
// The macro has to stand outside any namespace and ahead of the first addColumn or QFETCH that
// uses the type.
Q_DECLARE_METATYPE(QList<Host>)
Q_DECLARE_METATYPE(QList<Snippet>)

// The terminal controls' menus as the window's state and the store's lists make them.
namespace {
using Entry = TerminalMenus::Entry;
using Kind = Entry::Kind;
using Act = TerminalMenus::Act;

// One line per entry: "-" a separator, "# text" a heading, "~ text" a note, "[ ] text" or
// "[x] text" a toggle, "text >" a submenu, else the action's text; then what it does, and
// " (off)" when it is disabled.
QString line(const Entry &entry)
{
    // Built in two steps: the kind gives the form, then the act adds its suffix. A checked toggle
    // with the act ToggleBroadcast becomes "[x] Type in All Panes = all panes".
    QString text;
    switch (entry.kind) {
    case Kind::Separator:
        text = QStringLiteral("-");
        break;
    case Kind::Title:
        text = QStringLiteral("# ") + entry.text;
        break;
    case Kind::Note:
        text = QStringLiteral("~ ") + entry.text;
        break;
    case Kind::Toggle:
        text = (entry.checked ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + entry.text;
        break;
    case Kind::Submenu:
        text = entry.text + QStringLiteral(" >");
        break;
    case Kind::Action:
        text = entry.text;
        break;
    }
    // There is no default case in either switch. A new kind without a case would leave the text
    // empty, and a new act would print without a suffix, so extend both together with the enums.
    switch (entry.act) {
    case Act::Split:
        text += entry.vertical ? QStringLiteral(" = split top") : QStringLiteral(" = split side");
        // The host is optional: a plain split has none. The address is printed rather than the
        // name, so the expected line shows both, as in "web = split side with w".
        if (entry.host)
            text += QStringLiteral(" with ") + entry.host->address;
        break;
    case Act::Snippet:
        // The payload goes in unchanged, line breaks included, so an expected string for a command
        // of two lines contains a real newline.
        text += QStringLiteral(" = type ") + entry.payload;
        break;
    case Act::Password:
        text += QStringLiteral(" = fill ") + entry.payload;
        break;
    case Act::ToggleBroadcast:
        text += QStringLiteral(" = all panes");
        break;
    case Act::ClosePane:
        text += QStringLiteral(" = close");
        break;
    case Act::ManageSnippets:
        text += QStringLiteral(" = settings snippets");
        break;
    case Act::ManagePasswords:
        text += QStringLiteral(" = settings passwords");
        break;
    case Act::PastePassword:
        text += QStringLiteral(" = paste");
        break;
    case Act::None:
        break;
    }
    // Separators, headings and notes can't be chosen, so their enabled flag is left out of the
    // text and a wrong value there would not fail a comparison.
    if (!entry.enabled && entry.kind != Kind::Separator && entry.kind != Kind::Title &&
        entry.kind != Kind::Note)
        text += QStringLiteral(" (off)");
    return text;
}

QStringList lines(const QList<Entry> &entries)
{
    // Keeps the order and any duplicates, so a list comparison also notices a swapped or repeated
    // entry.
    QStringList result;
    for (const Entry &entry : entries)
        result << line(entry);
    return result;
}

Snippet snippet(const QString &name, const QString &command)
{
    Snippet s;
    s.name = name;
    s.command = command;
    return s;
}

// "name=reference" pairs.
QList<Host::Password> passwords(const QStringList &pairs)
{
    QList<Host::Password> result;
    for (const QString &pair : pairs) {
        Host::Password password;
        password.name = pair.section(QLatin1Char('='), 0, 0);
        password.ref = pair.section(QLatin1Char('='), 1);
        result << password;
    }
    return result;
}

using TestHosts::server;
} // namespace

// For a slot such as split(), Qt Test first calls split_data() and then runs the slot once per
// row. A data function must therefore keep its slot's name plus "_data".
class TestTerminalMenus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fontSteps_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("smaller");
        QTest::addColumn<double>("bigger");
        // A step is one point, held between 9 and 28. From 9.5 a full step down would give 8.5, so
        // the result is 9; from 27.5 a step up stops at 28. Away from the ends the fraction
        // survives: 12.5 goes to 11.5 or 13.5.
        QTest::newRow("default") << 13.0 << 12.0 << 14.0;
        QTest::newRow("smallest stays") << 9.0 << 9.0 << 10.0;
        QTest::newRow("largest stays") << 28.0 << 27.0 << 28.0;
        QTest::newRow("fraction kept") << 12.5 << 11.5 << 13.5;
        QTest::newRow("fraction near the ends") << 9.5 << 9.0 << 10.5;
        QTest::newRow("fraction near the top") << 27.5 << 26.5 << 28.0;
    }

    void fontSteps()
    {
        QFETCH(double, size);
        QFETCH(double, smaller);
        QFETCH(double, bigger);
        QCOMPARE(TerminalMenus::smaller(size), smaller);
        QCOMPARE(TerminalMenus::bigger(size), bigger);
    }

    void split_data()
    {
        QTest::addColumn<int>("panes");
        QTest::addColumn<bool>("broadcast");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QStringList>("expected");

        // The four entries that start the menu whatever the number of panes. The submenu line has
        // no " = " suffix, which means its own act must be None.
        const QStringList splits{QStringLiteral("Side by Side = split side"),
                                 QStringLiteral("Top and Bottom = split top"),
                                 QStringLiteral("Side by Side With >"), QStringLiteral("-")};
        // With one pane the toggle stays in the menu but is disabled, while the closing entry is
        // missing altogether.
        QTest::newRow("one pane: no closing, no typing along")
            << 1 << false << QStringLiteral("rectangle.split.2x1")
            << splits + QStringList{QStringLiteral("[ ] Type in All Panes = all panes (off)")};
        QTest::newRow("two panes")
            << 2 << false << QStringLiteral("rectangle.split.2x1")
            << splits + QStringList{QStringLiteral("[ ] Type in All Panes = all panes"),
                                    QStringLiteral("Close This Pane = close")};
        // Broadcasting shows in two places: the toggle is checked and the menu's symbol changes.
        QTest::newRow("typing into all panes")
            << 3 << true << QStringLiteral("dot.radiowaves.left.and.right")
            << splits + QStringList{QStringLiteral("[x] Type in All Panes = all panes"),
                                    QStringLiteral("Close This Pane = close")};
    }

    void split()
    {
        QFETCH(int, panes);
        QFETCH(bool, broadcast);
        QFETCH(QString, symbol);
        QFETCH(QStringList, expected);
        TerminalMenus::State state;
        state.panes = panes;
        state.broadcast = broadcast;
        const TerminalMenus::Menu menu = TerminalMenus::split(state);
        QCOMPARE(lines(menu.entries), expected);
        QCOMPARE(menu.title, QStringLiteral("Split"));
        QCOMPARE(menu.symbol, symbol);
        QCOMPARE(menu.toolTip, QStringLiteral("Split the window, or type in all panes at once"));
        // The menu stays enabled even with a single pane, since splitting is still possible; only
        // the toggle inside it is off.
        QVERIFY(menu.enabled);
    }

    void servers_data()
    {
        QTest::addColumn<QList<Host>>("hosts");
        QTest::addColumn<QStringList>("expected");

        // An empty store gives an empty list, without the kind of note that the snippet and
        // password menus show.
        QTest::newRow("none") << QList<Host>{} << QStringList{};
        // Groups in their order (the unnamed one first), each group's servers in store order.
        QTest::newRow("group order")
            << QList<Host>{server(QStringLiteral("web"), QStringLiteral("w"), QStringLiteral("B")),
                           server(QStringLiteral("db"), QStringLiteral("d"), QStringLiteral("A")),
                           server(QStringLiteral("own"), QStringLiteral("o")),
                           server(QStringLiteral("cache"), QStringLiteral("c"),
                                  QStringLiteral("B"))}
            << QStringList{QStringLiteral("own = split side with o"),
                           QStringLiteral("web = split side with w"),
                           QStringLiteral("cache = split side with c"),
                           QStringLiteral("db = split side with d")};
        // A missing name falls back to the address. Markup and "&" stay literal, while control
        // characters must not reach the menu: the newline turns into a space and the escape
        // character is dropped, which leaves "[31m" as ordinary text.
        QTest::newRow("address without a name, names as they are")
            << QList<Host>{server({}, QStringLiteral("10.0.0.1")),
                           server(QStringLiteral("R&D <b>box</b>"), QStringLiteral("r")),
                           server(QStringLiteral("two\nlines\x1b[31m"), QStringLiteral("t"))}
            << QStringList{QStringLiteral("10.0.0.1 = split side with 10.0.0.1"),
                           QStringLiteral("R&D <b>box</b> = split side with r"),
                           QStringLiteral("two lines[31m = split side with t")};
    }

    void servers()
    {
        QFETCH(QList<Host>, hosts);
        QFETCH(QStringList, expected);
        // Declared before the store that is built on its defaults, so it is destroyed after the
        // store.
        TempSettings settings;
        HostStore store(settings.defaults());
        store.setHosts(hosts);
        // Order comes from grouped() and servers() together. For web in B, db in A, own without a
        // group and cache in B, the result is own, web, cache, db: B precedes A because it appears
        // first in the store, not by alphabet.
        const QList<Entry> entries = TerminalMenus::servers(store.grouped());
        QCOMPARE(lines(entries), expected);
        // The entry carries the stored record itself.
        for (const Entry &entry : entries) {
            // Checked first, because the next line dereferences the host. The lookup there
            // compares whole records by equality, which catches differences that the printed name
            // and address would not show.
            QVERIFY(entry.host);
            QVERIFY(store.hosts().contains(*entry.host));
        }
    }

    void snippets_data()
    {
        QTest::addColumn<QList<Snippet>>("snippets");
        QTest::addColumn<bool>("settingsOpen");
        QTest::addColumn<QStringList>("expected");

        // Written the way line() prints it when enabled; the last row appends " (off)" to the same
        // string.
        const QString manage = QStringLiteral("Manage Snippets… = settings snippets");
        QTest::newRow("none") << QList<Snippet>{} << true
                              << QStringList{QStringLiteral("~ No Snippets Yet"),
                                             QStringLiteral("-"), manage};
        // Snippets without a command count as none, so the note appears just as it does for an
        // empty list.
        QTest::newRow("all without a command")
            << QList<Snippet>{snippet(QStringLiteral("a"), {}), snippet(QStringLiteral("b"), {})}
            << true
            << QStringList{QStringLiteral("~ No Snippets Yet"), QStringLiteral("-"), manage};
        // The unnamed snippet is labelled with the first line of its command and "…", yet its
        // payload keeps both lines. "nothing" has a name but no command and disappears.
        QTest::newRow("store order, empty commands left out")
            << QList<Snippet>{snippet(QStringLiteral("uptime"), QStringLiteral("uptime")),
                              snippet(QStringLiteral("nothing"), {}),
                              snippet({}, QStringLiteral("df -h\ndu -sh .")),
                              snippet(QStringLiteral("Tom & Jerry"), QStringLiteral("ls"))}
            << true
            << QStringList{QStringLiteral("uptime = type uptime"),
                           QStringLiteral("df -h… = type df -h\ndu -sh ."),
                           QStringLiteral("Tom & Jerry = type ls"), QStringLiteral("-"), manage};
        // Without settingsOpen the managing entry stays visible but is disabled; the note and the
        // separator don't change.
        QTest::newRow("nothing to open the settings")
            << QList<Snippet>{} << false
            << QStringList{QStringLiteral("~ No Snippets Yet"), QStringLiteral("-"),
                           manage + QStringLiteral(" (off)")};
    }

    void snippets()
    {
        QFETCH(QList<Snippet>, snippets);
        QFETCH(bool, settingsOpen);
        QFETCH(QStringList, expected);
        TerminalMenus::State state;
        state.snippets = snippets;
        state.settingsOpen = settingsOpen;
        const TerminalMenus::Menu menu = TerminalMenus::snippets(state);
        QCOMPARE(lines(menu.entries), expected);
        QCOMPARE(menu.title, QStringLiteral("Snippets"));
        QCOMPARE(menu.symbol, QStringLiteral("chevron.left.forwardslash.chevron.right"));
        QCOMPARE(menu.toolTip, QStringLiteral("Type a saved command in the terminal"));
    }

    void password_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("own");
        QTest::addColumn<QStringList>("global");
        QTest::addColumn<QStringList>("expected");

        // Ends the list in all rows, so pasting a password and opening the settings remain
        // available even when no saved password is usable.
        const QStringList tail{QStringLiteral("-"), QStringLiteral("Paste Password… = paste"),
                               QStringLiteral("Passwords for All Servers… = settings passwords")};
        QTest::newRow("none") << QStringLiteral("web") << QStringList{} << QStringList{}
                              << QStringList{QStringLiteral("~ No Passwords Yet")} + tail;
        // Five references that must be dropped: only spaces, only quotes, an unknown scheme, a
        // scheme with nothing after it, and no scheme at all. A section left empty this way loses
        // its heading too, so the note stands alone above the tail.
        QTest::newRow("nothing usable")
            << QStringLiteral("web")
            << QStringList{QStringLiteral("blank=   "), QStringLiteral("quotes=\"''\""),
                           QStringLiteral("unknown=ftp://x"), QStringLiteral("bare=op://")}
            << QStringList{QStringLiteral("x=vault/item")}
            << QStringList{QStringLiteral("~ No Passwords Yet")} + tail;
        QTest::newRow("server's section, then all servers")
            << QStringLiteral("web")
            << QStringList{QStringLiteral("root=keychain://web-root"), QStringLiteral("x=  "),
                           QStringLiteral(" deploy = 'op://Ops/deploy/password' ")}
            << QStringList{QStringLiteral("=bw://shared")}
            << QStringList{QStringLiteral("# web"),
                           QStringLiteral("root = fill keychain://web-root"),
                           QStringLiteral("deploy = fill op://Ops/deploy/password"),
                           QStringLiteral("# All Servers"),
                           QStringLiteral("shared = fill bw://shared")} +
                   tail;
        // Two identical entries both stay, as nothing merges duplicates. The server has no
        // passwords of its own, so its heading is left out.
        QTest::newRow("only all servers")
            << QStringLiteral("web") << QStringList{}
            << QStringList{QStringLiteral("a=keychain://a"), QStringLiteral("a=keychain://a")}
            << QStringList{QStringLiteral("# All Servers"), QStringLiteral("a = fill keychain://a"),
                           QStringLiteral("a = fill keychain://a")} +
                   tail;
        // The server's name is empty here, so the heading falls back to the address that
        // password() gives to the server in all rows.
        QTest::newRow("section headed by the address")
            << QString() << QStringList{QStringLiteral("k=keychain://k")} << QStringList{}
            << QStringList{QStringLiteral("# 192.0.2.7"), QStringLiteral("k = fill keychain://k")} +
                   tail;
        // The tab in the server's name becomes a space and the bell character in the password's
        // name vanishes. The "&" is neither doubled nor escaped.
        QTest::newRow("names shown as they are, on one line")
            << QStringLiteral("A&B\tsrv") << QStringList{QStringLiteral("r&d\x07=keychain://k")}
            << QStringList{}
            << QStringList{QStringLiteral("# A&B srv"), QStringLiteral("r&d = fill keychain://k")} +
                   tail;
    }

    void password()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, own);
        QFETCH(QStringList, global);
        QFETCH(QStringList, expected);
        TerminalMenus::State state;
        state.server = server(name, QStringLiteral("192.0.2.7"));
        // The server's own list and the list for all servers are separate fields of the state; the
        // menu turns them into two sections, the server's first.
        state.server.passwords = passwords(own);
        state.passwords = passwords(global);
        const TerminalMenus::Menu menu = TerminalMenus::password(state);
        QCOMPARE(lines(menu.entries), expected);
        QCOMPARE(menu.title, QStringLiteral("Password"));
        QCOMPARE(menu.symbol, QStringLiteral("key.fill"));
        QCOMPARE(menu.toolTip,
                 QStringLiteral("Choose a password; it's filled in at a password prompt with "
                                "Return."));
        // Busy is not set in this test, and the menu must be enabled in all rows, including those
        // with no password to offer.
        QVERIFY(menu.enabled);
    }

    void passwordWhileBusy()
    {
        TerminalMenus::State state;
        state.server = server(QStringLiteral("web"), QStringLiteral("w"));
        state.server.passwords = passwords({QStringLiteral("k=keychain://k")});
        state.busy = true;
        const TerminalMenus::Menu menu = TerminalMenus::password(state);
        QVERIFY(!menu.enabled);
        // Being busy disables the menu as a whole but does not empty it: heading, one password,
        // separator, pasting and settings make five entries.
        QCOMPARE(menu.entries.size(), 5);
        // Only this flag changes between the two calls, so the menu's enabled state is shown to
        // follow it alone.
        state.busy = false;
        QVERIFY(TerminalMenus::password(state).enabled);
    }
};

// Runs the tests on a core application without a GUI, which is enough because the menus are plain
// data. The moc include after it is needed since the Q_OBJECT class is defined in a source file
// rather than a header.
QTEST_GUILESS_MAIN(TestTerminalMenus)
#include "tst_terminalmenus.moc"
