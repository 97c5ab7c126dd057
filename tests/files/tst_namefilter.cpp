/*
 * Tests name filters in three steps: splitting the user's filter text into patterns, matching a
 * path against them, and dropping matched rows from a file list. Each step has a table of rows and
 * a test that runs them. The last one goes through real settings, so it also covers how the switch
 * and the filter text reach NameFilter::shown.
 */
#include "TempSettings.h"
#include "files/FilesSettings.h"
#include "files/NameFilter.h"
#include "platform/Defaults.h"
#include "remote/RemoteText.h"

#include <QTest>

// The user's name filters: the patterns of the filter text, which paths they match, and the
// rows a list hides.
class TestNameFilter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void patterns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("patterns");

        // Commas and line feeds separate, and spaces around a piece go. Trailing slashes go too,
        // but the leading one of "/tmp//" stays, since it anchors the pattern. The empty piece
        // between the two commas is dropped.
        QTest::newRow("commas, spaces, slashes and a line feed")
            << " *.log , build/ ,, /tmp//\nnode_modules"
            << QStringList{"*.log", "build", "/tmp", "node_modules"};
        // The pair "\r\n" must not leave an empty pattern between "d" and "e".
        QTest::newRow("every line break separates")
            << QString::fromUtf16(u"a\vb\fc\rd\r\ne\u0085f\u2028g\u2029h")
            << QStringList{"a", "b", "c", "d", "e", "f", "g", "h"};
        // Trimming covers the no-break space U+00A0 and the em space U+2003 as well as ASCII
        // blanks.
        QTest::newRow("tabs and other spaces are trimmed")
            << QString::fromUtf16(u"\t\u00a0x\u2003 \t,y") << QStringList{"x", "y"};
        QTest::newRow("duplicates stay, in order") << "b,a,b" << QStringList{"b", "a", "b"};
        // Once the trailing slashes are stripped nothing is left, and an empty pattern is not
        // kept.
        QTest::newRow("slashes alone are nothing") << "/, //" << QStringList();
        QTest::newRow("empty") << "" << QStringList();
    }

    void patterns()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, patterns);
        QCOMPARE(NameFilter::patterns(text), patterns);
    }

    void matches_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("patterns");
        QTest::addColumn<bool>("matches");

        QTest::newRow("no patterns") << "a" << QStringList() << false;
        // A pattern without a slash is tried on each part of the path. Here it hits the folder
        // "build", and so "o" inside it matches too.
        QTest::newRow("a name at any depth") << "src/x/build/o" << QStringList{"build"} << true;
        QTest::newRow("a name pattern on a whole name only")
            << "builds" << QStringList{"build"} << false;
        // The leading slash ties the pattern to the first part of the path; "out" matches because
        // it lies inside.
        QTest::newRow("anchored: the top one") << "build/out" << QStringList{"/build"} << true;
        QTest::newRow("anchored: not deeper") << "src/build" << QStringList{"/build"} << false;
        QTest::newRow("a path pattern, inside it")
            << "build/out/x.o" << QStringList{"build/out"} << true;
        QTest::newRow("a path pattern with a leading slash")
            << "build/out" << QStringList{"/build/out"} << true;
        // A slash in the middle anchors just as a leading one does, so "src/" in front prevents
        // the match.
        QTest::newRow("a path pattern is anchored")
            << "src/build/out" << QStringList{"build/out"} << false;
        QTest::newRow("* matches a leading dot") << ".hidden" << QStringList{"*"} << true;
        // The star takes in "rc/gen", slash included, which a shell's file globbing would not do.
        QTest::newRow("* matches a slash") << "src/gen/x" << QStringList{"s*/x"} << true;
        QTest::newRow("case counts") << "A.LOG" << QStringList{"*.log"} << false;
        QTest::newRow("a bracket expression") << "f3" << QStringList{"f[0-9]"} << true;
        // The C++ literal stands for the pattern a\*, in which the star is an ordinary character.
        QTest::newRow("a backslash escape") << "a*" << QStringList{"a\\*"} << true;
        QTest::newRow("the second pattern") << "x.tmp" << QStringList{"*.log", "*.tmp"} << true;
        QTest::newRow("empty pieces of the path are dropped")
            << "/build//out/" << QStringList{"build/out"} << true;
        // A name that is not UTF-8 is matched by its bytes.
        QTest::newRow("a byte that is not UTF-8")
            << RemoteText::decode("caf\xe9.log") << QStringList{"caf?.log"} << true;
    }

    void matches()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, patterns);
        QFETCH(bool, matches);
        QCOMPARE(NameFilter::matches(path, patterns), matches);
        // One pattern at a time says the same.
        bool any = false;
        // The overload for a single pattern takes the pattern first and the path second, the
        // reverse of the list form above. Both are strings, so swapping them would still compile.
        // With no patterns the loop doesn't run and the result stays false, as the list form must
        // also say.
        for (const QString &pattern : std::as_const(patterns))
            any = any || NameFilter::matches(pattern, path);
        QCOMPARE(any, matches);
    }

    void shown_data()
    {
        QTest::addColumn<bool>("hiding");
        QTest::addColumn<QString>("filters");
        QTest::addColumn<QStringList>("shown");

        const QStringList all{"a.log", "gen", "src", "b.txt"};
        QTest::newRow("hiding off") << false << "*.log" << all;
        QTest::newRow("no patterns") << true << "" << all;
        // "*.log" hides a.log. "src/gen" describes a path, so neither the row "src" nor the row
        // "gen" is hidden by it.
        QTest::newRow("path patterns do not hide names")
            << true << "*.log, src/gen" << QStringList{"gen", "src", "b.txt"};
    }

    void shown()
    {
        QFETCH(bool, hiding);
        QFETCH(QString, filters);
        QFETCH(QStringList, shown);

        // Both settings that matter are set explicitly below, so the rows don't depend on what the
        // product defaults hold for them.
        TempSettings settings(TempSettings::ProductDefaults);
        settings->set(Settings::FilesHideFiltered, hiding);
        settings->set(Settings::FilesFilters, filters);
        QList<RemoteFile> rows;
        const QStringList all{"a.log", "gen", "src", "b.txt"};
        // Just the name is filled in; the other fields of the row keep their initial values.
        for (const QString &name : all) {
            RemoteFile row;
            row.name = name;
            rows.append(row);
        }
        QStringList names;
        for (const RemoteFile &row : NameFilter::shown(rows, settings.defaults()))
            names.append(row.name);
        // Comparing lists also checks that the rows left over keep their order.
        QCOMPARE(names, shown);
    }
};

QTEST_GUILESS_MAIN(TestNameFilter)
#include "tst_namefilter.moc"
