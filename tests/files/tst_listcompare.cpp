/*
 * Runs ListCompare::marks() over a table of small hand-built list pairs and once over a large pair
 * handed to a thread pool. The row helpers build RemoteFile values from an identifier, side()
 * sorts them into top-level rows and children by folder, and written() turns the resulting marks
 * into sorted strings that a table row can state. Marks go one way: the first list's rows are
 * judged against the second list, so swapping the lists is another case. The two server flags
 * decide how far apart dates must lie to count as newer.
 */
#include "files/ListCompare.h"
#include "remote/RemoteFile.h"

#include <QTest>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {

using Kind = RemoteFile::Kind;
using Children = QHash<QString, QList<RemoteFile>>;

// Fixed and in UTC, so that the table doesn't depend on the machine's clock or time zone. It lies
// 12 * 3600 s after the midnight that dayOnly() uses, which is where the 12 hour offsets below
// come from.
const QDateTime noon(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// A row by identifier ("docs/a.txt" lies in the expanded folder "docs"), modified `seconds`
// after noon.
RemoteFile row(const QString &id, Kind kind, qint64 size = 0, qint64 seconds = 0)
{
    RemoteFile file;
    // The last slash splits the identifier: "docs/in/a.txt" becomes the name "a.txt" in the parent
    // "docs/in". Without a slash the index is -1, so mid(0) takes the whole identifier and the
    // parent stays empty, which side() reads as top level.
    const qsizetype slash = id.lastIndexOf(QLatin1Char('/'));
    file.name = id.mid(slash + 1);
    file.parent = slash < 0 ? QString() : id.left(slash);
    file.kind = kind;
    file.size = size;
    file.modified = noon.addSecs(seconds);
    return file;
}

RemoteFile file(const QString &id, qint64 size, qint64 seconds = 0)
{
    return row(id, Kind::File, size, seconds);
}

RemoteFile folder(const QString &id)
{
    return row(id, Kind::Folder);
}

RemoteFile link(const QString &id, qint64 size = 0)
{
    return row(id, Kind::Link, size);
}

RemoteFile folderLink(const QString &id)
{
    RemoteFile file = row(id, Kind::Link);
    file.folderLink = true;
    return file;
}

RemoteFile dayOnly(const QString &id, qint64 size)
{
    RemoteFile file = row(id, Kind::File, size);
    // Midnight at the start of noon's day: a plain file() row without an offset is already 12
    // hours later than this one.
    file.modified = QDateTime(noon.date(), QTime(0, 0), Qt::UTC);
    file.dayOnly = true;
    return file;
}

RemoteFile undated(const QString &id, qint64 size)
{
    RemoteFile file = row(id, Kind::File, size);
    // Stands for a date that isn't known; the comparison mustn't take it for a very old one.
    file.modified = RemoteFile::distantPast();
    return file;
}

// One list as a file panel holds it: the listed folder's rows, and the rows of each expanded
// folder under that folder's identifier (`expanded` adds expanded folders that hold nothing).
struct Side {
    QList<RemoteFile> rows;
    // A key with an empty list is a folder that is expanded and empty; a folder without a key
    // isn't expanded, and nothing can be said of its rows.
    Children children;
};

// Keeps the order of `all` within each folder, which the namesake cases rely on. A folder with a
// child row in `all` gets its key from operator[], so `expanded` is needed just for the empty
// ones.
Side side(const QList<RemoteFile> &all, const QStringList &expanded = {})
{
    Side made;
    for (const QString &id : expanded)
        made.children.insert(id, {});
    for (const RemoteFile &one : all) {
        if (one.parent.isEmpty())
            made.rows.append(one);
        else
            made.children[one.parent].append(one);
    }
    return made;
}

QStringList written(const ListCompare::Marks &marks)
{
    QStringList out;
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        const char *name = it.value() == ListCompare::Mark::Only    ? "only"
                           : it.value() == ListCompare::Mark::Newer ? "newer"
                                                                    : "differs";
        out.append(it.key() + QLatin1Char('=') + QLatin1String(name));
    }
    // Makes the result independent of the order in which the marks are stored; the expected lists
    // in the table have to be sorted too.
    out.sort();
    return out;
}

} // namespace

Q_DECLARE_METATYPE(QList<RemoteFile>)

// The marks one list's rows get against the other list's: missing there, newer than there, or
// of another size or kind there, with the dates of each kind of list only as good as they are.
class TestListCompare : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void marks_data()
    {
        QTest::addColumn<QList<RemoteFile>>("mine");
        QTest::addColumn<QStringList>("myExpanded");
        QTest::addColumn<bool>("server");
        QTest::addColumn<QList<RemoteFile>>("theirs");
        QTest::addColumn<QStringList>("theirExpanded");
        QTest::addColumn<bool>("otherServer");
        QTest::addColumn<QStringList>("expected");

        using L = QList<RemoteFile>;
        const QStringList none;
        const QString a = QStringLiteral("a.txt");

        // The local list against the server list, and the server list against the local one.
        QTest::newRow("only here, in the local list")
            << L{file(a, 5), file("b", 1)} << none << false << L{file("b", 1)} << none << true
            << QStringList{"a.txt=only"};
        QTest::newRow("only in the local list: nothing in the server list")
            << L{file("b", 1)} << none << true << L{file(a, 5), file("b", 1)} << none << false
            << none;
        QTest::newRow("only on the server")
            << L{file(a, 5)} << none << true << L{} << none << false << QStringList{"a.txt=only"};

        QTest::newRow("30 s newer than on the server, same size")
            << L{file(a, 5, 30)} << none << false << L{file(a, 5)} << none << true << none;
        QTest::newRow("30 s newer than on the server, another size")
            << L{file(a, 6, 30)} << none << false << L{file(a, 5)} << none << true
            << QStringList{"a.txt=differs"};
        QTest::newRow("59 s newer on the server than locally")
            << L{file(a, 5, 59)} << none << true << L{file(a, 5)} << none << false << none;
        // With a server on either side the limit is a minute, inclusive: 59 s above gives nothing,
        // 60 s gives "newer". Between two local lists, below, one second is enough.
        QTest::newRow("by a minute on the server: newer")
            << L{file(a, 5, 60)} << none << true << L{file(a, 5)} << none << false
            << QStringList{"a.txt=newer"};
        QTest::newRow("by a minute against a second server: newer")
            << L{file(a, 5, 60)} << none << true << L{file(a, 5)} << none << true
            << QStringList{"a.txt=newer"};
        QTest::newRow("by two seconds between local lists: newer")
            << L{file(a, 5, 2)} << none << false << L{file(a, 5)} << none << false
            << QStringList{"a.txt=newer"};
        QTest::newRow("by a second between local lists: newer")
            << L{file(a, 5, 1)} << none << false << L{file(a, 5)} << none << false
            << QStringList{"a.txt=newer"};

        // 14:00 against a day-only 00:00 of the same day: the file there may have been changed at
        // any hour of that day, so 14 hours prove nothing.
        QTest::newRow("two hours newer than a day-only server date")
            << L{file(a, 5, 2 * 3600)} << none << false << L{dayOnly(a, 5)} << none << true << none;
        QTest::newRow("two hours newer than a day-only date, another size")
            << L{file(a, 7, 2 * 3600)} << none << false << L{dayOnly(a, 5)} << none << true
            << QStringList{"a.txt=differs"};
        // Noon plus 12 hours and 60 s is 00:01 on 2 March, a day and a minute after the day-only
        // 00:00 on 1 March.
        QTest::newRow("a day-only date against a day and a minute later")
            << L{file(a, 5, 12 * 3600 + 60)} << none << false << L{dayOnly(a, 5)} << none << true
            << QStringList{"a.txt=newer"};
        // The limit of a day holds for a day-only date on this side too, and is inclusive: 00:00
        // on 2 March against noon less 12 hours, 00:00 on 1 March, is exactly 24 hours.
        QTest::newRow("a day-only date of its own, a day later") << L{[&] {
            RemoteFile later = dayOnly(a, 5);
            later.modified = later.modified.addDays(1);
            return later;
        }()} << none << true << L{file(a, 5, -12 * 3600)} << none << false
                                                                 << QStringList{"a.txt=newer"};
        // One second short of the case above: against 00:00:01 on 1 March the difference is
        // 23:59:59.
        QTest::newRow("a day-only date of its own, less than a day later") << L{[&] {
            RemoteFile later = dayOnly(a, 5);
            later.modified = later.modified.addDays(1);
            return later;
        }()} << none << true << L{file(a, 5, -12 * 3600 + 1)} << none << false
                                                                           << none;

        QTest::newRow("the older side, same size")
            << L{file(a, 5)} << none << false << L{file(a, 5, 3600)} << none << true << none;
        QTest::newRow("the older side, another size")
            << L{file(a, 5)} << none << false << L{file(a, 9, 3600)} << none << true
            << QStringList{"a.txt=differs"};
        QTest::newRow("an unknown date, another size")
            << L{undated(a, 5)} << none << false << L{file(a, 9)} << none << true
            << QStringList{"a.txt=differs"};
        // Compared as a real date, distantPast() would make the row here newer by far; an unknown
        // date leaves only the size to go by.
        QTest::newRow("an unknown date there, same size")
            << L{file(a, 5, 3600)} << none << false << L{undated(a, 5)} << none << true << none;

        QTest::newRow("a folder against a file")
            << L{folder("x")} << none << true << L{file("x", 5)} << none << false
            << QStringList{"x=differs"};
        QTest::newRow("a file against a folder")
            << L{file("x", 5)} << none << false << L{folder("x")} << none << true
            << QStringList{"x=differs"};
        QTest::newRow("a folder against a folder")
            << L{folder("x")} << none << false << L{folder("x")} << none << true << none;
        QTest::newRow("a link to a folder against a folder")
            << L{folderLink("x")} << none << true << L{folder("x")} << none << false << none;
        QTest::newRow("a folder against a link to a folder")
            << L{folder("x")} << none << false << L{folderLink("x")} << none << true << none;
        QTest::newRow("a folder against a link to a file")
            << L{folder("x")} << none << false << L{link("x")} << none << true
            << QStringList{"x=differs"};
        QTest::newRow("a link to a folder against a file")
            << L{folderLink("x")} << none << true << L{file("x", 5)} << none << false
            << QStringList{"x=differs"};
        QTest::newRow("a file against a link to a folder")
            << L{file("x", 5)} << none << false << L{folderLink("x")} << none << true
            << QStringList{"x=differs"};
        QTest::newRow("two links to folders")
            << L{folderLink("x")} << none << true << L{folderLink("x")} << none << false << none;
        // Between plain files the size, 3 against 500, and the date, an hour later here, would
        // each give a mark; a link on either side turns off both checks.
        QTest::newRow("a link against a file of another size")
            << L{link("x", 3)} << none << true << L{file("x", 500, -3600)} << none << false << none;
        QTest::newRow("a file against a link of another size")
            << L{file("x", 500, 3600)} << none << false << L{link("x", 3)} << none << true << none;
        QTest::newRow("two links")
            << L{link("x", 3)} << none << true << L{link("x", 9)} << none << false << none;

        // "docs" is a file there, so the other children have no key for it: the two rows inside
        // stay without marks, and only the folder is marked, for its kind.
        QTest::newRow("children of a folder not expanded there")
            << L{folder("docs"), file("docs/a.txt", 5), file("docs/b.txt", 5)} << none << false
            << L{file("docs", 5)} << none << true << QStringList{"docs=differs"};
        // Both sides have the key, so the rows inside are compared. The folder itself gets no mark
        // for what differs in it.
        QTest::newRow("children of a folder expanded on both sides")
            << L{folder("docs"), file("docs/a.txt", 5), file("docs/b.txt", 5)} << none << false
            << L{folder("docs"), file("docs/a.txt", 6)} << none << true
            << QStringList{"docs/a.txt=differs", "docs/b.txt=only"};
        QTest::newRow("children against an expanded folder that holds nothing")
            << L{folder("docs"), file("docs/a.txt", 5)} << none << false << L{folder("docs")}
            << QStringList{"docs"} << true << QStringList{"docs/a.txt=only"};
        // "docs/in" is a row there but not a key, so a.txt below it can't be called missing.
        QTest::newRow("a deeper folder not expanded there")
            << L{folder("docs"), folder("docs/in"), file("docs/in/a.txt", 5)} << none << false
            << L{folder("docs"), folder("docs/in")} << none << true << none;
        QTest::newRow("expanded only there: nothing of it here")
            << L{folder("docs")} << none << false << L{folder("docs"), file("docs/a.txt", 5)}
            << none << true << none;
        // The sizes there are 9, then 5: if the later row won, it would match the 5 here and leave
        // no mark.
        QTest::newRow("the first of two namesakes there wins")
            << L{file(a, 5)} << none << false << L{file(a, 9), file(a, 5)} << none << true
            << QStringList{"a.txt=differs"};
        // An identifier has one mark at most: the row of 9 bytes differs from 5 and sets it, then
        // the row of 5 bytes matches and has to remove it.
        QTest::newRow("a later namesake here without a mark takes the mark away")
            << L{file(a, 9), file(a, 5)} << none << false << L{file(a, 5)} << none << true << none;
        QTest::newRow("names are case-sensitive")
            << L{file("A.txt", 5)} << none << false << L{file(a, 5)} << none << true
            << QStringList{"A.txt=only"};
    }

    void marks()
    {
        QFETCH(QList<RemoteFile>, mine);
        QFETCH(QStringList, myExpanded);
        QFETCH(bool, server);
        QFETCH(QList<RemoteFile>, theirs);
        QFETCH(QStringList, theirExpanded);
        QFETCH(bool, otherServer);
        QFETCH(QStringList, expected);

        const Side here = side(mine, myExpanded);
        const Side there = side(theirs, theirExpanded);
        QCOMPARE(written(ListCompare::marks(here.rows, here.children, server, there.rows,
                                            there.children, otherServer)),
                 expected);
    }

    // A large pair of lists is compared off the main thread, from values alone.
    void largeListsOnAPoolThread()
    {
        // A multiple of ten, so that each of the two marked groups is exactly a tenth and count /
        // 5 below comes out even.
        constexpr int count = 100000;
        Side local;
        Side server;
        local.rows.reserve(count);
        server.rows.reserve(count);
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("file-%1").arg(i);
            // Every tenth only locally, every tenth after that newer locally, the rest alike.
            if (i % 10 != 0)
                server.rows.append(file(name, i));
            // The size is `i` on both sides, so only the date can mark a row found in both; 3600 s
            // is well over the minute that counts against a server.
            local.rows.append(file(name, i, i % 10 == 1 ? 3600 : 0));
        }
        // Captured by value, so the task works on its own copies of the lists; Qt's containers
        // share their data, which keeps the copies cheap.
        QFuture<ListCompare::Marks> future = QtConcurrent::run(QThreadPool::globalInstance(), [=] {
            return ListCompare::marks(local.rows, local.children, false, server.rows,
                                      server.children, true);
        });
        future.waitForFinished();
        const ListCompare::Marks marks = future.result();
        // 10000 rows with i % 10 == 0 are missing there and 10000 with i % 10 == 1 are newer,
        // which makes 20000 marks.
        QCOMPARE(marks.size(), count / 5);
        QCOMPARE(marks.value(QStringLiteral("file-0")), ListCompare::Mark::Only);
        QCOMPARE(marks.value(QStringLiteral("file-99991")), ListCompare::Mark::Newer);
        QVERIFY(!marks.contains(QStringLiteral("file-99992")));
    }
};

QTEST_GUILESS_MAIN(TestListCompare)
#include "tst_listcompare.moc"
