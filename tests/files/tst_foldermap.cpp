/*
 * Tests two ways of rewriting an absolute path against a base folder. target() takes the steps
 * that lead from one base to a path and repeats them from another base, climbing as well as
 * descending. way() swaps a base for the path the user came by, but only at or below that base,
 * and otherwise gives the path back unchanged. Each has a table of rows and a test that passes
 * them on.
 */
#include "files/FolderMap.h"

#include <QTest>

// Folders carried from one list to the other while they browse together, and folders kept
// under the way the user came by.
class TestFolderMap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void target_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("expected");

        // Both bases lie three levels deep, so climbing to the root from one also reaches the root
        // from the other, which is why /var/log comes out unchanged below.
        const QString site = QStringLiteral("/home/u/site");
        const QString mine = QStringLiteral("/Users/me/site");
        QTest::newRow("below the base")
            << "/home/u/site/css" << site << mine << "/Users/me/site/css";
        QTest::newRow("the base") << site << site << mine << mine;
        QTest::newRow("above the base") << "/home/u" << site << mine << "/Users/me";
        QTest::newRow("beside the base") << "/home/u/other" << site << mine << "/Users/me/other";
        QTest::newRow("nothing in common") << "/var/log" << site << mine << "/var/log";
        QTest::newRow("deeper below") << "/srv/www/img/icons"
                                      << "/srv/www"
                                      << "/Users/me/www"
                                      << "/Users/me/www/img/icons";
        QTest::newRow("one level above") << "/srv"
                                         << "/srv/www"
                                         << "/Users/me/www"
                                         << "/Users/me";
        // Three steps up from /a/b/c meet a base only one level deep; the climb stops at the root.
        QTest::newRow("never above the root") << "/"
                                              << "/a/b/c"
                                              << "/x"
                                              << "/";
        QTest::newRow("root as the base") << "/etc/ssh"
                                          << "/"
                                          << "/home/u"
                                          << "/home/u/etc/ssh";
        // Joining to the root must give one slash, /img and not //img.
        QTest::newRow("to the root") << "/srv/www/img"
                                     << "/srv/www"
                                     << "/"
                                     << "/img";
        // Whole names are compared, not characters: /srv/www2 is beside /srv/www, so the way is
        // one step up and then down to www2.
        QTest::newRow("a name that only starts alike") << "/srv/www2"
                                                       << "/srv/www"
                                                       << "/Users/me/www"
                                                       << "/Users/me/www2";
        QTest::newRow("slashes doubled and trailing") << "/srv//www/img/"
                                                      << "/srv/www/"
                                                      << "/Users/me/www"
                                                      << "/Users/me/www/img";
        QTest::newRow("names with spaces") << "/srv/my site/a b"
                                           << "/srv/my site"
                                           << "/home/u/other site"
                                           << "/home/u/other site/a b";
    }

    void target()
    {
        QFETCH(QString, path);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, expected);
        // All three arguments are strings, so the compiler would not notice a swap: the path comes
        // first, then the old base, then the new one.
        QCOMPARE(FolderMap::target(path, from, to), expected);
    }

    void way_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("cameBy");
        QTest::addColumn<QString>("expected");

        // On macOS /var is a link to /private/var; the rows keep the shorter form the user entered
        // by.
        QTest::newRow("below the base") << "/private/var/log"
                                        << "/private/var"
                                        << "/var"
                                        << "/var/log";
        QTest::newRow("elsewhere") << "/usr/bin"
                                   << "/private/var"
                                   << "/var"
                                   << "/usr/bin";
        QTest::newRow("the base") << "/private/var"
                                  << "/private/var"
                                  << "/var"
                                  << "/var";
        QTest::newRow("two levels below") << "/private/var/log/x"
                                          << "/private/var"
                                          << "/var"
                                          << "/var/log/x";
        // /private/variant shares its first characters with /private/var but is not below it;
        // replacing the bare prefix would give /variant.
        QTest::newRow("a name that only starts alike") << "/private/variant"
                                                       << "/private/var"
                                                       << "/var"
                                                       << "/private/variant";
        // An empty third argument means that no other way is known, and the path stays as it is.
        QTest::newRow("no way came by") << "/private/var/log"
                                        << "/private/var"
                                        << ""
                                        << "/private/var/log";
        // Though /etc lies below the root, a root base is not replaced: the result is /etc, not
        // /var/etc.
        QTest::newRow("root as the base") << "/etc"
                                          << "/"
                                          << "/var"
                                          << "/etc";
    }

    void way()
    {
        QFETCH(QString, to);
        QFETCH(QString, from);
        QFETCH(QString, cameBy);
        QFETCH(QString, expected);
        QCOMPARE(FolderMap::way(to, from, cameBy), expected);
    }
};

QTEST_GUILESS_MAIN(TestFolderMap)
#include "tst_foldermap.moc"
