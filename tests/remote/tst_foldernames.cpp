#include "remote/FolderNames.h"

#include <QTest>

namespace {

RemoteFile file(const QString &name, qint64 size, RemoteFile::Kind kind = RemoteFile::Kind::File)
{
    RemoteFile row;
    row.name = name;
    row.size = size;
    row.kind = kind;
    return row;
}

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
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QStringList>("all");
        QTest::addColumn<QStringList>("folderLinks");

        const QChar nul(0);
        QTest::newRow("empty folder")
            << QStringLiteral("/") << true << QStringList() << QStringList();
        QTest::newRow("names and a link to a folder")
            << QStringLiteral(".a") + nul + QStringLiteral("dto-dir") + nul +
                   QStringLiteral(".nl\nx") + nul + QStringLiteral("/")
            << true << QStringList{"a", "nl\nx", "to-dir"} << QStringList{"to-dir"};
        QTest::newRow("cut short") << QStringLiteral(".a") + nul + QStringLiteral(".b") << false
                                   << QStringList() << QStringList();
        QTest::newRow("unknown tag") << QStringLiteral("xa") + nul + QStringLiteral("/") << false
                                     << QStringList() << QStringList();
        QTest::newRow("nothing") << QString() << false << QStringList() << QStringList();
    }
    void read()
    {
        QFETCH(QString, output);
        QFETCH(bool, complete);
        QFETCH(QStringList, all);
        QFETCH(QStringList, folderLinks);

        const std::optional<FolderNames> names = FolderNames::read(output);
        QCOMPARE(names.has_value(), complete);
        if (!names)
            return;
        QCOMPARE(names->all, QSet<QString>(all.cbegin(), all.cend()));
        QCOMPARE(names->folderLinks, QSet<QString>(folderLinks.cbegin(), folderLinks.cend()));
    }

    void checked_data()
    {
        QTest::addColumn<QList<RemoteFile>>("rows");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("shown");

        QTest::newRow("a row for a missing file")
            << QList<RemoteFile>{file("a", 1), file("gone", 2)} << QStringList{"a"}
            << QStringList{"a|1"};
        QTest::newRow("a name read whole") << QList<RemoteFile>{file("nl\nx", 1)}
                                           << QStringList{"nl\nx"} << QStringList{"nl\nx|1"};
        QTest::newRow("a name whose second line read as a row")
            << QList<RemoteFile>{file("x", 1), file("fake", 5), file("z", 3)}
            << QStringList{"x\n-rw-r--r-- 1 0 0 5 Jan  1  2020 fake", "fake", "z"}
            << QStringList{"x\n-rw-r--r-- 1 0 0 5 Jan  1  2020 fake|1", "z|3"};
        QTest::newRow("a name of three lines, the last read as a row")
            << QList<RemoteFile>{file("x\ny", 1), file("fake", 5), file("z", 3)}
            << QStringList{"x\ny\n- 1 0 0 5 Jan  1  2020 fake", "z"}
            << QStringList{"x\ny\n- 1 0 0 5 Jan  1  2020 fake|1", "z|3"};
        QTest::newRow("a row followed by the lines of a name that starts with a line feed")
            << QList<RemoteFile>{file("a\n-rw-r--r-- 1 0 0 5 Jan  1  2020 \nb", 1), file("z", 3)}
            << QStringList{"a", "\nb", "z"} << QStringList{"a|1", "z|3"};
        QTest::newRow("a name twice") << QList<RemoteFile>{file("a", 1), file("a", 2)}
                                      << QStringList{"a"} << QStringList{"a|1"};
        // sftp lists "nl" before the names that start with "nl" and a line feed.
        QTest::newRow("names whose first line is another name, their second read as a row")
            << QList<RemoteFile>{file("nl", 1), file("nl", 7), file("y", 5), file("nl", 8),
                                 file("z", 5)}
            << QStringList{"nl", "nl\n-rw-r--r-- 1 0 0 5 Jan  1  2020 z",
                           "nl\n-rw-r--r-- 1 0 0 5 Jan  1  2020 y"}
            << QStringList{"nl|1", "nl\n-rw-r--r-- 1 0 0 5 Jan  1  2020 y|7",
                           "nl\n-rw-r--r-- 1 0 0 5 Jan  1  2020 z|8"};
        QTest::newRow("links") << QList<RemoteFile>{file("to-dir", 4, RemoteFile::Kind::Link),
                                                    file("to-file", 4, RemoteFile::Kind::Link)}
                               << QStringList{"to-dir", "to-file"}
                               << QStringList{"to-dir|4|folder link", "to-file|4"};
    }
    void checked()
    {
        QFETCH(QList<RemoteFile>, rows);
        QFETCH(QStringList, names);
        QFETCH(QStringList, shown);

        FolderNames known;
        known.all = QSet<QString>(names.cbegin(), names.cend());
        known.folderLinks = {QStringLiteral("to-dir")};
        QCOMPARE(described(known.checked(rows)), shown);
    }

    // The names that no row stands for are counted, so that the list need not look whole.
    void unshown_data()
    {
        QTest::addColumn<QList<RemoteFile>>("rows");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("unshown");

        QTest::newRow("every name shown")
            << QList<RemoteFile>{file("a", 1), file("nl\nx", 2)} << QStringList{"a", "nl\nx"} << 0;
        QTest::newRow("a name that starts with a line feed")
            << QList<RemoteFile>{file("a\n-rw-r--r-- 1 0 0 5 Jan  1  2020 \nb", 1), file("z", 3)}
            << QStringList{"a", "\nb", "z"} << 1;
        QTest::newRow("names sftp did not list")
            << QList<RemoteFile>{file("a", 1)} << QStringList{"a", "b", "c"} << 2;
    }
    void unshown()
    {
        QFETCH(QList<RemoteFile>, rows);
        QFETCH(QStringList, names);
        QFETCH(int, unshown);

        FolderNames known;
        known.all = QSet<QString>(names.cbegin(), names.cend());
        QCOMPARE(known.unshown(known.checked(rows)), qsizetype(unshown));
    }
};

QTEST_GUILESS_MAIN(TestFolderNames)
#include "tst_foldernames.moc"
