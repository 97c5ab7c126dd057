/*
 * Checks QuickOpen without any window: the list it makes for a search, the step of its highlight
 * and the server it reads from typed text. The search tests go through a real HostStore, which
 * init() fills with three servers and four favourites and cleanup() drops, so a test may change
 * the store without affecting the next. labels() flattens the results to strings, so that one
 * comparison covers both what was found and its order. The highlight and typed text tests call
 * functions that take plain values and leave the store aside.
 */
#include "TempSettings.h"
#include "app/QuickOpen.h"
#include "model/HostStore.h"

#include <QTest>

// What Quick Open lists for a search, how far its highlight moves and which server typed text
// connects to, over a real store.
class TestQuickOpen : public QObject {
    Q_OBJECT
    std::unique_ptr<TempSettings> m_settings;
    // Built over the defaults m_settings holds, so it is declared after it: members are destroyed
    // in reverse order, the store first.
    std::unique_ptr<HostStore> m_store;

    // The id is not set here, yet init() ties favourites to servers by it: this relies on a new
    // Host having an id of its own.
    static Host server(const QString &name, const QString &address, const QString &user,
                       const QString &group)
    {
        Host host;
        host.name = name;
        host.address = address;
        host.user = user;
        host.group = group;
        return host;
    }

    // A result as "server label" or "*favourite name".
    static QStringList labels(const QList<QuickOpen::Match> &matches)
    {
        QStringList result;
        for (const QuickOpen::Match &match : matches) {
            // The star keeps a favourite apart from a server of the same name. A server without a
            // name goes by its address, as "mail.example.com" does here.
            result.append(match.favorite
                              ? QLatin1Char('*') + match.favorite->name
                              : (match.host.name.isEmpty() ? match.host.address : match.host.name));
        }
        return result;
    }

private Q_SLOTS:
    void init()
    {
        m_settings = std::make_unique<TempSettings>();
        m_store = std::make_unique<HostStore>(m_settings->defaults());
        // Store order web1, db1, mail; the unnamed group (web1, mail) lists first.
        const Host web = server(QStringLiteral("web1"), QStringLiteral("10.0.0.1"),
                                QStringLiteral("deploy"), {});
        const Host db = server(QStringLiteral("db1"), QStringLiteral("db.example.com"),
                               QStringLiteral("admin"), QStringLiteral("Data"));
        const Host mail =
            server({}, QStringLiteral("mail.example.com"), QStringLiteral("root"), {});
        m_store->setHosts({web, db, mail});
        const auto favorite = [](const Host &host, const QString &name, const QString &path) {
            Favorite f;
            f.host = host.id;
            f.name = name;
            f.path = path;
            return f;
        };
        // The favourites are stored out of server order on purpose. Listed by server they come as
        // Site (web1), Spool (mail), then Logs and Backups (db1), the last two in store order, so
        // a result in plain store order would fail.
        m_store->setFavorites(
            {favorite(db, QStringLiteral("Logs"), QStringLiteral("/var/log")),
             favorite(web, QStringLiteral("Site"), QStringLiteral("/srv/www")),
             favorite(mail, QStringLiteral("Spool"), QStringLiteral("/var/spool/mail")),
             favorite(db, QStringLiteral("Backups"), QStringLiteral("/backup"))});
    }

    void cleanup()
    {
        m_store.reset();
        m_settings.reset();
    }

    void matches_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty: servers alone, by group")
            << QString() << QStringList{"web1", "mail.example.com", "db1"};
        // Blanks are not an empty search. Trimmed for the servers they match all three, and each
        // matching server brings its favourites along.
        QTest::newRow("blanks alone: every server and every favourite")
            << QStringLiteral("  \t")
            << QStringList{"web1",  "mail.example.com", "db1", "*Site", "*Spool",
                           "*Logs", "*Backups"};
        // Neither the names nor the paths of db1's favourites contain "admin": they are listed
        // because their server matches.
        QTest::newRow("user name: the server, then all its favourites")
            << QStringLiteral("admin") << QStringList{"db1", "*Logs", "*Backups"};
        QTest::newRow("favourite name, any case") << QStringLiteral("LOGS") << QStringList{"*Logs"};
        // No server matches here, only two paths. Logs is stored before Spool but comes after it,
        // because the unnamed group lists before Data.
        QTest::newRow("favourite path, servers in group order")
            << QStringLiteral("/var/") << QStringList{"*Spool", "*Logs"};
        QTest::newRow("server name with blanks around it")
            << QStringLiteral(" db1 ") << QStringList{"db1", "*Logs", "*Backups"};
        QTest::newRow("favourites compare the text as typed")
            << QStringLiteral(" www") << QStringList{};
        // Both example.com servers match and bring three favourites, five results in all; web1 and
        // its Site stay out. stopsAtTheLimit() builds on this count.
        QTest::newRow("address") << QStringLiteral("example")
                                 << QStringList{"mail.example.com", "db1", "*Spool", "*Logs",
                                                "*Backups"};
        QTest::newRow("nothing") << QStringLiteral("zzz") << QStringList{};
    }

    void matches()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        QCOMPARE(labels(QuickOpen::matches(*m_store, search)), expected);
    }

    // The window asks for no more than it shows; the first ones are the same as without a limit,
    // across the step from servers to favourites.
    void stopsAtTheLimit_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("within the servers") << 1;
        // Two servers come first, so a limit of 3 takes both and one favourite.
        QTest::newRow("into the favourites") << 3;
        QTest::newRow("exactly all") << 5;
        QTest::newRow("more than all") << 8;
        // Zero means no results, not "no limit".
        QTest::newRow("none") << 0;
    }

    void stopsAtTheLimit()
    {
        QFETCH(int, limit);
        const QStringList all = labels(QuickOpen::matches(*m_store, QStringLiteral("example")));
        // Holds the count the rows above were chosen for; with another total, "exactly all" would
        // no longer test that edge.
        QCOMPARE(all.size(), 5);
        // mid() gives what there is when asked for more, so a limit of 8 expects the same five
        // results as no limit.
        QCOMPARE(labels(QuickOpen::matches(*m_store, QStringLiteral("example"), limit)),
                 all.mid(0, limit));
    }

    void favouritesOfAGoneServerAreNotListed()
    {
        Favorite orphan;
        // A fresh id that belongs to none of the stored servers. The search text is in both name
        // and path, so only the missing server can keep this favourite out.
        orphan.host = QUuid::createUuid();
        orphan.name = QStringLiteral("Orphan");
        orphan.path = QStringLiteral("/orphan");
        m_store->setFavorites(m_store->favorites() + QList<Favorite>{orphan});
        QCOMPARE(labels(QuickOpen::matches(*m_store, QStringLiteral("orphan"))), QStringList{});
    }

    void moved_data()
    {
        QTest::addColumn<int>("selection");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("expected");
        QTest::newRow("down") << 0 << 1 << 20 << 1;
        // Selections count from 0, so 7 is the eighth row and the last one reachable, even with 20
        // matches.
        QTest::newRow("down stops at the eighth of many") << 7 << 1 << 20 << 7;
        QTest::newRow("down stops at the last of few") << 2 << 1 << 3 << 2;
        // With nothing listed the selection stays at 0, not -1, so a caller must check the count
        // before using it as an index.
        QTest::newRow("down with nothing listed") << 0 << 1 << 0 << 0;
        QTest::newRow("up") << 3 << -1 << 20 << 2;
        QTest::newRow("up stops at the first") << 0 << -1 << 20 << 0;
    }

    void moved()
    {
        QFETCH(int, selection);
        QFETCH(int, step);
        QFETCH(int, count);
        QFETCH(int, expected);
        QCOMPARE(QuickOpen::moved(selection, step, count), expected);
    }

    void typed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::newRow("user, server and port")
            << QStringLiteral("admin@db1:2222") << true << QStringLiteral("admin")
            << QStringLiteral("db1") << 2222;
        // Without a port in the text the host gets 22, the SSH default, and the user stays empty.
        QTest::newRow("server alone")
            << QStringLiteral("db1") << true << QString() << QStringLiteral("db1") << 22;
        QTest::newRow("a blank inside")
            << QStringLiteral("db 1") << false << QString() << QString() << 0;
        // Ports end at 65535; one out of range rejects the whole text rather than falling back to
        // 22.
        QTest::newRow("port too large")
            << QStringLiteral("db1:70000") << false << QString() << QString() << 0;
        QTest::newRow("port 0") << QStringLiteral("db1:0") << false << QString() << QString() << 0;
        QTest::newRow("empty") << QString() << false << QString() << QString() << 0;
    }

    void typed()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const std::optional<Host> host = QuickOpen::typed(text, QStringLiteral("1password"));
        QCOMPARE(host.has_value(), valid);
        // There is no host to look into for rejected text; the user, address and port columns of
        // those rows are only fillers.
        if (!valid)
            return;
        QTEST(host->user, "user");
        QTEST(host->address, "address");
        QTEST(host->port, "port");
        QCOMPARE(host->agent, QStringLiteral("1password"));
    }
};

// No GUI application is created, so the code tested here has to work without widgets or a display.
QTEST_GUILESS_MAIN(TestQuickOpen)
#include "tst_quickopen.moc"
