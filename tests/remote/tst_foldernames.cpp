/*
 * Checks the parsing of names printed by a server's shell and their use in correcting the rows of
 * an sftp listing, on data built in memory with no server. Qt Test calls each _data slot first,
 * then the slot of the same name once per row, so columns, streamed values and QFETCH types must
 * agree. read() and readAll() cover the parsing; checked() and unshown() fill a FolderNames by
 * hand, so they don't depend on it. Their cases turn on the complete flag: when it is set, a row
 * has to resolve to a known name, otherwise plain rows stand on their own.
 */
#include "remote/FolderNames.h"

#include <QTest>

namespace {

// Leaves folderLink alone, so a "folder link" mark in an expected result has to come from
// FolderNames::checked(). The sizes are small distinct numbers that show which input row an output
// row was made from.
RemoteFile file(const QString &name, qint64 size, RemoteFile::Kind kind = RemoteFile::Kind::File)
{
    RemoteFile row;
    row.name = name;
    row.size = size;
    row.kind = kind;
    return row;
}

// Flattens rows to text such as "to-dir|4|folder link", so that one QCOMPARE covers names, order,
// sizes and folder links, and a failure prints readable values. The kind is left out and so is not
// compared.
QStringList described(const QList<RemoteFile> &rows)
{
    QStringList result;
    for (const RemoteFile &row : rows)
        result.append(row.name + QLatin1Char('|') + QString::number(row.size) +
                      (row.folderLink ? QStringLiteral("|folder link") : QString()));
    return result;
}

} // namespace

// The names a server's shell prints beside sftp's listing, and the rows they let through.
class TestFolderNames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void read_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("folderLinks");
        QTest::addColumn<bool>("complete");

        const QChar nul(0);
        // A lone "/" is a whole answer about a folder with nothing to report, unlike the empty
        // output of the last case, which gives no value at all.
        QTest::newRow("empty folder")
            << QStringLiteral("/") << true << QStringList() << QStringList() << false;
        // A plain name is listed only as a link to a folder.
        QTest::newRow("odd names and links to folders")
            << QStringLiteral(".r\u00e9sum\u00e9") + nul + QStringLiteral("dto-dir") + nul +
                   QStringLiteral("d\u00e9t\u00e9") + nul + QStringLiteral(".back\\slash") + nul +
                   QStringLiteral("/")
            << true << QStringList{"r\u00e9sum\u00e9", "\u00e9t\u00e9", "back\\slash"}
            << QStringList{"to-dir", "\u00e9t\u00e9"} << false;
        // The "*" record sets complete, and from there plain names count too: "to-dir" now belongs
        // to names, while in the case above it is in folderLinks alone. "nl\nx" comes both before
        // and after the mark, and the set holds it once.
        QTest::newRow("every name after a line feed")
            << QStringLiteral(".nl\nx") + nul + QStringLiteral("*") + nul + QStringLiteral(".a") +
                   nul + QStringLiteral("dto-dir") + nul + QStringLiteral(".nl\nx") + nul +
                   QStringLiteral("/")
            << true << QStringList{"a", "nl\nx", "to-dir"} << QStringList{"to-dir"} << true;
        // Without the closing "/" the names already read are given up as well, since a partial set
        // would pass for the full one.
        QTest::newRow("cut short") << QStringLiteral(".a") + nul + QStringLiteral(".b") << false
                                   << QStringList() << QStringList() << false;
        QTest::newRow("unknown tag") << QStringLiteral("xa") + nul + QStringLiteral("/") << false
                                     << QStringList() << QStringList() << false;
        QTest::newRow("nothing") << QString() << false << QStringList() << QStringList() << false;
    }
    void read()
    {
        QFETCH(QString, output);
        QFETCH(bool, whole);
        QFETCH(QStringList, names);
        QFETCH(QStringList, folderLinks);
        QFETCH(bool, complete);

        const std::optional<FolderNames> read = FolderNames::read(output);
        QCOMPARE(read.has_value(), whole);
        // The comparison above has already settled that a missing value was expected, so the
        // fields are read only when there is one.
        if (!read)
            return;
        QCOMPARE(read->names, QSet<QString>(names.cbegin(), names.cend()));
        QCOMPARE(read->folderLinks, QSet<QString>(folderLinks.cbegin(), folderLinks.cend()));
        QCOMPARE(read->complete, complete);
    }

    // Several folders' names in one output: each folder's records end with "/", one the shell
    // could not enter is "!", and every folder after an output cut short has none.
    void readAll_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QList<bool>>("whole");
        QTest::addColumn<QList<QStringList>>("names");

        const QChar nul(0);
        // Neither "/" nor "!" is followed by a NUL, so the next folder's first record starts right
        // after it: "/!.nl" ends folder one, refuses folder two and opens folder three. "caf\\351"
        // is a backslash and three digits, and is expected back undecoded.
        QTest::newRow("one of each")
            << QStringLiteral(".caf\\351") + nul + QStringLiteral("dto-dir") + nul +
                   QStringLiteral("/!.nl\nx") + nul + QStringLiteral("*") + nul +
                   QStringLiteral(".a") + nul + QStringLiteral("/")
            << QList<bool>{true, false, true}
            << QList<QStringList>{{"caf\\351"}, {}, {"a", "nl\nx"}};
        // The leading "/" completes the first folder with no names, so it has a value; the second
        // breaks off after ".b".
        QTest::newRow("cut short")
            << QStringLiteral("/.a") + nul + QStringLiteral(".b") << QList<bool>{true, false, false}
            << QList<QStringList>{{}, {}, {}};
    }
    void readAll()
    {
        QFETCH(QString, output);
        QFETCH(QList<bool>, whole);
        QFETCH(QList<QStringList>, names);

        const QList<std::optional<FolderNames>> read = FolderNames::readAll(output, whole.size());
        // Compared before the loop, because the loop uses the same index for read, whole and
        // names. Each data row therefore needs as many name lists as flags, with an empty
        // placeholder for a folder without a value.
        QCOMPARE(read.size(), whole.size());
        for (qsizetype i = 0; i < read.size(); ++i) {
            QCOMPARE(read.at(i).has_value(), whole.at(i));
            if (read.at(i))
                QCOMPARE(read.at(i)->names,
                         QSet<QString>(names.at(i).cbegin(), names.at(i).cend()));
        }
    }

    void checked_data()
    {
        QTest::addColumn<QList<RemoteFile>>("rows");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QStringList>("shown");

        // Every name of the folder known (one has a line feed).
        QTest::newRow("a row for a missing file")
            << QList<RemoteFile>{file("a", 1), file("gone", 2)} << QStringList{"a"} << true
            << QStringList{"a|1"};
        QTest::newRow("a name read whole")
            << QList<RemoteFile>{file("nl\nx", 1)} << QStringList{"nl\nx"} << true
            << QStringList{"nl\nx|1"};
        // "x" is no name by itself but the first line of one, so its row takes the full name and
        // keeps size 1. The row after it is that name's second line and goes, even though a real
        // file is called "fake".
        QTest::newRow("a name whose second line read as a row")
            << QList<RemoteFile>{file("x", 1), file("fake", 5), file("z", 3)}
            << QStringList{"x\n-rw-r--r-- 1 0 0 5 Jan  1  2020 fake", "fake", "z"} << true
            << QStringList{"x\n-rw-r--r-- 1 0 0 5 Jan  1  2020 fake|1", "z|3"};
        QTest::newRow("a name of three lines, the last read as a row")
            << QList<RemoteFile>{file("x\ny", 1), file("fake", 5), file("z", 3)}
            << QStringList{"x\ny\n- 1 0 0 5 Jan  1  2020 fake", "z"} << true
            << QStringList{"x\ny\n- 1 0 0 5 Jan  1  2020 fake|1", "z|3"};
        // Here the row holds too much: the listing line of "\nb" has run into the row for "a". It
        // is cut back to "a", and "\nb" gets no row.
        QTest::newRow("a row followed by the lines of a name that starts with a line feed")
            << QList<RemoteFile>{file("a\n-rw-r--r-- 1 0 0 5 Jan  1  2020 \nb", 1), file("z", 3)}
            << QStringList{"a", "\nb", "z"} << true << QStringList{"a|1", "z|3"};
        // The first of two equal rows wins, hence size 1.
        QTest::newRow("a name twice") << QList<RemoteFile>{file("a", 1), file("a", 2)}
                                      << QStringList{"a", "\nb"} << true << QStringList{"a|1"};
        // sftp lists "nl" before the names that start with "nl" and a line feed.
        QTest::newRow("names whose first line is another name, their second read as a row")
            << QList<RemoteFile>{file("nl", 1), file("nl", 7), file("y", 5), file("nl", 8),
                                 file("z", 5)}
            << QStringList{"nl", "nl\n-rw-r--r-- 1 0 0 5 Jan  1  2020 z",
                           "nl\n-rw-r--r-- 1 0 0 5 Jan  1  2020 y"}
            << true
            << QStringList{"nl|1", "nl\n-rw-r--r-- 1 0 0 5 Jan  1  2020 y|7",
                           "nl\n-rw-r--r-- 1 0 0 5 Jan  1  2020 z|8"};
        QTest::newRow("links") << QList<RemoteFile>{file("to-dir", 4, RemoteFile::Kind::Link),
                                                    file("to-file", 4, RemoteFile::Kind::Link)}
                               << QStringList{"to-dir", "to-file", "\nb"} << true
                               << QStringList{"to-dir|4|folder link", "to-file|4"};

        // Only the names that do not print plainly known (no name has a line feed).
        QTest::newRow("plain rows stand as sftp listed them")
            << QList<RemoteFile>{file("a", 1), file("b c", 2)} << QStringList() << false
            << QStringList{"a|1", "b c|2"};
        // "lit\\377" is dropped because its backslash makes it a name that does not print plainly,
        // and such a row has to be in the set. "z" is plain and stays although the set lacks it.
        QTest::newRow("an odd row for a name the folder lacks")
            << QList<RemoteFile>{file("r\u00e9sum\u00e9", 1), file("lit\\377", 2), file("z", 3)}
            << QStringList{"r\u00e9sum\u00e9"} << false << QStringList{"r\u00e9sum\u00e9|1", "z|3"};
        QTest::newRow("an odd name twice")
            << QList<RemoteFile>{file("\u00e9", 1), file("\u00e9", 2)} << QStringList{"\u00e9"}
            << false << QStringList{"\u00e9|1"};
        QTest::newRow("plain links")
            << QList<RemoteFile>{file("to-dir", 4, RemoteFile::Kind::Link),
                                 file("to-file", 4, RemoteFile::Kind::Link)}
            << QStringList() << false << QStringList{"to-dir|4|folder link", "to-file|4"};
    }
    void checked()
    {
        QFETCH(QList<RemoteFile>, rows);
        QFETCH(QStringList, names);
        QFETCH(bool, complete);
        QFETCH(QStringList, shown);

        FolderNames known;
        known.names = QSet<QString>(names.cbegin(), names.cend());
        known.complete = complete;
        // Set for every case, but it marks just the rows named "to-dir"; "to-file" is a link as
        // well and stays unmarked.
        known.folderLinks = {QStringLiteral("to-dir")};
        QCOMPARE(described(known.checked(rows)), shown);
    }

    // The names that no row stands for are counted, so that the list need not look whole.
    void unshown_data()
    {
        QTest::addColumn<QList<RemoteFile>>("rows");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<int>("unshown");

        QTest::newRow("every name shown") << QList<RemoteFile>{file("a", 1), file("nl\nx", 2)}
                                          << QStringList{"a", "nl\nx"} << true << 0;
        QTest::newRow("a name that starts with a line feed")
            << QList<RemoteFile>{file("a\n-rw-r--r-- 1 0 0 5 Jan  1  2020 \nb", 1), file("z", 3)}
            << QStringList{"a", "\nb", "z"} << true << 1;
        QTest::newRow("names sftp did not list")
            << QList<RemoteFile>{file("a", 1)} << QStringList{"a", "b", "\nc"} << true << 2;
        // The count is of names without a row, not a difference of sizes: "a" has a row but is not
        // in the set, so three names and two rows still leave two unshown.
        QTest::newRow("odd names sftp did not list")
            << QList<RemoteFile>{file("a", 1), file("\u00e9", 2)}
            << QStringList{"\u00e9", "\u00fc", "lit\\377"} << false << 2;
    }
    void unshown()
    {
        QFETCH(QList<RemoteFile>, rows);
        QFETCH(QStringList, names);
        QFETCH(bool, complete);
        QFETCH(int, unshown);

        FolderNames known;
        known.names = QSet<QString>(names.cbegin(), names.cend());
        known.complete = complete;
        // Takes the rows as checked() returns them, since a raw row may still carry a partial or
        // overlong name. The cast is there because QCOMPARE wants the same type on both sides and
        // the column is an int.
        QCOMPARE(known.unshown(known.checked(rows)), qsizetype(unshown));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include below has to
// stay, as the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestFolderNames)
#include "tst_foldernames.moc"
