/*
 * Checks the plain functions that order and filter the file outline: SortOrder's text and key
 * comparisons, and FileTree's flattening of nested listings into rows. Small helpers build
 * RemoteFile values from path-like ids, and Tree gathers them into one nested listing with its set
 * of expanded folders. The row tests hand these to FileTree::rows and turn the result back into
 * ids, so one string list checks order, nesting and filtering together. No files are read and no
 * state is shared: the tests build their own input, so they can run alone or in a different order.
 */
#include "files/FileTree.h"
#include "files/SortOrder.h"
#include "remote/RemoteFile.h"

#include <QTest>

// Lets a SortOrder travel through the QVariant-based columns of the test data; it has to stand at
// global scope, ahead of the first addColumn or QFETCH for the type.
Q_DECLARE_METATYPE(SortOrder)

namespace {

using Kind = RemoteFile::Kind;

RemoteFile row(const QString &id, Kind kind = Kind::File, qint64 size = 0)
{
    RemoteFile file;
    const qsizetype slash = id.lastIndexOf(QLatin1Char('/'));
    // Without a slash lastIndexOf gives -1, so mid(0) takes the whole id as the name and the
    // parent stays empty, which marks a top-level entry.
    file.name = id.mid(slash + 1);
    file.parent = slash < 0 ? QString() : id.left(slash);
    file.kind = kind;
    file.size = size;
    // The same moment for each row, so a sort by time finds only ties unless a test sets its own
    // times, as sortOrder() does.
    file.modified = RemoteFile::distantPast();
    // A link gets the mode of a plain file; only its kind and the folderLink flag tell it apart.
    file.mode = kind == Kind::Folder ? QStringLiteral("drwxr-xr-x") : QStringLiteral("-rw-r--r--");
    return file;
}

// A link that leads to a folder. Its kind stays Link, so grouping it with the folders has to come
// from the flag, which "link-to-dir" and "link-to-file" check against each other.
RemoteFile folderLink(const QString &id)
{
    RemoteFile file = row(id, Kind::Link);
    file.folderLink = true;
    return file;
}

QStringList ids(const QList<RemoteFile> &rows)
{
    QStringList out;
    for (const RemoteFile &file : rows)
        out.append(file.id());
    return out;
}

// Bare names without parents, for the tests whose entries all lie at the top level.
QStringList names(const QList<RemoteFile> &rows)
{
    QStringList out;
    for (const RemoteFile &file : rows)
        out.append(file.name);
    return out;
}

// A listed folder with expanded folders two levels deep, a folder expanded without a listing
// yet, a closed folder whose entries must not be searched, a hidden expanded folder, and links.
struct Tree {
    // The top level, deliberately out of order, so that an outline in the right order can't come
    // from the listing simply being passed through.
    QList<RemoteFile> files{row(QStringLiteral("b.txt")),
                            row(QStringLiteral("src"), Kind::Folder),
                            row(QStringLiteral("README")),
                            row(QStringLiteral("docs"), Kind::Folder),
                            row(QStringLiteral(".hidden"), Kind::Folder),
                            folderLink(QStringLiteral("link-to-dir")),
                            row(QStringLiteral("link-to-file"), Kind::Link),
                            row(QStringLiteral("empty"), Kind::Folder),
                            row(QStringLiteral("archive"), Kind::Folder)};
    // Listings by the id of their folder. "archive" has one but is not in opened, and "empty" is
    // in opened but has none here: being expanded and being listed are independent, and rows()
    // must cope with either alone.
    QHash<QString, QList<RemoteFile>> children{
        {QStringLiteral("docs"),
         {row(QStringLiteral("docs/notes"), Kind::Folder),
          row(QStringLiteral("docs/Caf\u00e9.txt"))}},
        {QStringLiteral("docs/notes"),
         {row(QStringLiteral("docs/notes/todo.md")), row(QStringLiteral("docs/notes/.secret"))}},
        {QStringLiteral("src"), {row(QStringLiteral("src/main.cpp"))}},
        {QStringLiteral("archive"), {row(QStringLiteral("archive/cafe-old.txt"))}},
        {QStringLiteral(".hidden"), {row(QStringLiteral(".hidden/cafe"))}}};
    // Expanded folders by full id. "docs/notes" needs its own entry: expanding "docs" alone would
    // show the subfolder closed.
    QSet<QString> opened{QStringLiteral("docs"), QStringLiteral("docs/notes"),
                         QStringLiteral("src"), QStringLiteral("empty"), QStringLiteral(".hidden")};
};

} // namespace

// Qt Test runs the private slots and pairs each test with the slot of the same name plus _data,
// running it once per data row. Renaming one of a pair without the other breaks that link.
class TestFileTree : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The sign column is the expected order of a against b: -1 for before, 0 for equal, 1 for
    // after.
    void compareText_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("capitals first") << QStringLiteral("Zebra") << QStringLiteral("apple") << -1;
        QTest::newRow("case matters") << QStringLiteral("a") << QStringLiteral("A") << 1;
        QTest::newRow("equal") << QStringLiteral("same") << QStringLiteral("same") << 0;
        QTest::newRow("prefix first") << QStringLiteral("ab") << QStringLiteral("abc") << -1;
        // One é is the single character U+00E9, the other an e followed by the combining U+0301. A
        // comparison of raw code units would tell them apart.
        QTest::newRow("composed and decomposed are one text")
            << QStringLiteral("caf\u00e9") << QStringLiteral("cafe\u0301") << 0;
        // Pins the composed form as the one compared: U+00E9 lies after z (U+007A), whereas the
        // decomposed text would start with e (U+0065) and sort before it.
        QTest::newRow("accented letter after the plain alphabet")
            << QStringLiteral("\u00e9") << QStringLiteral("z") << 1;
        // UTF-16 puts a surrogate pair (D83D…) before U+FFFD; scalar order puts it after.
        QTest::newRow("past the basic plane by scalar value")
            << QStringLiteral("\U0001F600") << QStringLiteral("\uFFFD") << 1;
        // The first difference comes only after 18 equal characters, so the scalar order must hold
        // deep inside a text as well as at its start.
        QTest::newRow("a long shared beginning, then past the basic plane")
            << QStringLiteral("report-2026-final-\U0001F600")
            << QStringLiteral("report-2026-final-\uFFFD") << 1;
        // The two differ inside a pair: the whole pair against a lone high half.
        QTest::newRow("a pair against its high half alone")
            << QStringLiteral("x\U0001F600")
            << (QStringLiteral("x") + QChar(0xD83D) + QChar(0xFF00)) << 1;
        QTest::newRow("digits as text") << QStringLiteral("10") << QStringLiteral("9") << -1;
        // A lone surrogate counts as its own value: DCFF is below FFFD and sorts first, while a
        // complete pair in the rows above sorts after FFFD.
        QTest::newRow("undecodable byte by its code unit")
            << QString(QChar(0xDCFF)) << QStringLiteral("\uFFFD") << -1;
    }
    void compareText()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        // Compared both ways round, since a sort needs swapped arguments to give the opposite
        // answer, and equal texts to stay equal.
        const int forward = SortOrder::compareText(a, b);
        const int backward = SortOrder::compareText(b, a);
        // Reduces the result to -1, 0 or 1, so the test depends on the sign alone and not on how
        // large a number compareText returns.
        QCOMPARE((forward > 0) - (forward < 0), sign);
        QCOMPARE((backward > 0) - (backward < 0), -sign);
    }

    // The expected lists name the entries set up in sortOrder() below; a changed entry there can
    // change the answer of several rows here.
    void sortOrder_data()
    {
        using Field = SortOrder::Field;
        using Key = SortOrder::Key;
        QTest::addColumn<SortOrder>("order");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("name") << SortOrder::byName()
                              << QStringList{"B", "a", "b", "c10", "c9", "\u00e9"};
        QTest::newRow("name descending") << SortOrder({Key{Field::Name, Qt::DescendingOrder}})
                                         << QStringList{"\u00e9", "c9", "c10", "b", "a", "B"};
        // Compared as numbers, 9 comes before 10; as text "9" would come last. The ties, a and é
        // at 10 and c10 and B at 20, keep the order in which they were listed, so the sort must be
        // stable.
        QTest::newRow("size by value, ties kept in listing order")
            << SortOrder({Key{Field::Size, Qt::AscendingOrder}})
            << QStringList{"c9", "a", "\u00e9", "c10", "B", "b"};
        // The second key decides only within equal sizes: at 10 é now precedes a, and at 20 c10
        // precedes B, while the sizes themselves still ascend.
        QTest::newRow("size, then name descending")
            << SortOrder(
                   {Key{Field::Size, Qt::AscendingOrder}, Key{Field::Name, Qt::DescendingOrder}})
            << QStringList{"c9", "\u00e9", "a", "c10", "B", "b"};
        // Three entries share minute 5 and fall back to the name, giving B, a, c9 between b at
        // minute 9 and é at minute 1.
        QTest::newRow("modified descending, then name")
            << SortOrder({Key{Field::Modified, Qt::DescendingOrder},
                          Key{Field::Name, Qt::AscendingOrder}})
            << QStringList{"b", "B", "a", "c9", "\u00e9", "c10"};
        QTest::newRow("owner, then group") << SortOrder({Key{Field::Owner, Qt::AscendingOrder},
                                                         Key{Field::Group, Qt::AscendingOrder}})
                                           << QStringList{"c10", "b", "B", "a", "c9", "\u00e9"};
        // Past the first character c9 has "r--r--r--", which sorts lowest. Were the type character
        // compared too, its leading l would put it last, and B with its d just before it.
        QTest::newRow("permissions ignore the type character")
            << SortOrder({Key{Field::Permissions, Qt::AscendingOrder},
                          Key{Field::Name, Qt::AscendingOrder}})
            << QStringList{"c9", "B", "a", "b", "c10", "\u00e9"};
        QTest::newRow("no keys keep the listing order")
            << SortOrder() << QStringList{"c10", "b", "B", "a", "c9", "\u00e9"};
    }
    void sortOrder()
    {
        QFETCH(SortOrder, order);
        QFETCH(QStringList, expected);
        const QDateTime base(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
        struct Entry {
            const char16_t *name;
            qint64 size;
            int minutes;
            const char16_t *mode;
            const char16_t *owner;
            const char16_t *group;
        };
        // In listing order, with sizes, times, owners and groups repeated on purpose, so that a
        // single key leaves ties for the next key or for the listing order to settle.
        const Entry entries[] = {
            {u"c10", 20, 0, u"-rw-r--r--", u"alice", u"staff"},
            {u"b", 30, 9, u"-rw-r--r--", u"alice", u"wheel"},
            {u"B", 20, 5, u"drw-r--r--", u"bob", u"staff"},
            {u"a", 10, 5, u"-rw-r--r--", u"bob", u"wheel"},
            {u"c9", 9, 5, u"lr--r--r--", u"carol", u"staff"},
            {u"e\u0301", 10, 1, u"-rwxr-xr-x", u"\u00e9mile", u"staff"},
        };
        QList<RemoteFile> files;
        for (const Entry &entry : entries) {
            // Each entry is of kind File whatever its mode says, so the type character can reach
            // the sort only through the mode text.
            RemoteFile file = row(QString::fromUtf16(entry.name), Kind::File, entry.size);
            file.modified = base.addSecs(60 * entry.minutes);
            file.mode = QString::fromUtf16(entry.mode);
            file.owner = QString::fromUtf16(entry.owner);
            file.group = QString::fromUtf16(entry.group);
            files.append(file);
        }
        const QList<RemoteFile> sorted = order.sorted(files);
        QStringList shown = names(sorted);
        // The sort must return the name exactly as given, still decomposed, or indexOf finds
        // nothing to replace. It is composed only here, to match the expected lists, because
        // QString equality compares code units.
        shown.replace(shown.indexOf(QStringLiteral("e\u0301")), QStringLiteral("\u00e9"));
        QCOMPARE(shown, expected);
        // The pairwise comparison agrees with the sorted list.
        for (qsizetype i = 1; i < sorted.size(); ++i)
            QVERIFY(order.compare(sorted.at(i - 1), sorted.at(i)) <= 0);
    }

    // Expected rows are full ids in display order, a folder directly followed by its visible
    // contents. The sort is by name throughout; only the filter and the two switches vary.
    void rows_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("showHidden");
        QTest::addColumn<bool>("foldersFirst");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("outline") << QString() << false << false
                                 << QStringList{"README",
                                                "archive",
                                                "b.txt",
                                                "docs",
                                                "docs/Caf\u00e9.txt",
                                                "docs/notes",
                                                "docs/notes/todo.md",
                                                "empty",
                                                "link-to-dir",
                                                "link-to-file",
                                                "src",
                                                "src/main.cpp"};
        QTest::newRow("hidden names sorted in at every level") << QString() << true << false
                                                               << QStringList{".hidden",
                                                                              ".hidden/cafe",
                                                                              "README",
                                                                              "archive",
                                                                              "b.txt",
                                                                              "docs",
                                                                              "docs/Caf\u00e9.txt",
                                                                              "docs/notes",
                                                                              "docs/notes/.secret",
                                                                              "docs/notes/todo.md",
                                                                              "empty",
                                                                              "link-to-dir",
                                                                              "link-to-file",
                                                                              "src",
                                                                              "src/main.cpp"};
        // The grouping applies inside folders too: "docs/notes" moves ahead of "docs/Café.txt",
        // which comes first by name alone.
        QTest::newRow("folders and links to folders first at every level")
            << QString() << false << true << QStringList{"archive",
                                                         "docs",
                                                         "docs/notes",
                                                         "docs/notes/todo.md",
                                                         "docs/Caf\u00e9.txt",
                                                         "empty",
                                                         "link-to-dir",
                                                         "src",
                                                         "src/main.cpp",
                                                         "README",
                                                         "b.txt",
                                                         "link-to-file"};
        // "archive" holds "cafe-old.txt" but is closed, so neither it nor its entry appears.
        // "docs" doesn't match by name and stays only to carry the match beneath it.
        QTest::newRow("a folder stays for a match inside; closed folders are not searched")
            << QStringLiteral("cafe") << false << false
            << QStringList{"docs", "docs/Caf\u00e9.txt"};
        QTest::newRow("a hidden folder hides its matching entries")
            << QStringLiteral("cafe") << false << true << QStringList{"docs", "docs/Caf\u00e9.txt"};
        // With hidden names shown, the match in ".hidden" counts and brings its folder along;
        // compare the row above, where the same match is left out.
        QTest::newRow("case and diacritics ignored")
            << QStringLiteral("CAF\u00c9") << true << false
            << QStringList{".hidden", ".hidden/cafe", "docs", "docs/Caf\u00e9.txt"};
        QTest::newRow("decomposed filter") << QStringLiteral("Cafe\u0301") << false << false
                                           << QStringList{"docs", "docs/Caf\u00e9.txt"};
        QTest::newRow("a match two levels down keeps both folders")
            << QStringLiteral("todo") << false << false
            << QStringList{"docs", "docs/notes", "docs/notes/todo.md"};
        QTest::newRow("an expanded folder matching by its own name, nothing inside")
            << QStringLiteral("notes") << false << false << QStringList{"docs", "docs/notes"};
        QTest::newRow("expanded folders without a match inside are dropped")
            << QStringLiteral("main.c") << false << false << QStringList{"src", "src/main.cpp"};
        QTest::newRow("a closed folder by its own name")
            << QStringLiteral("arch") << false << false << QStringList{"archive"};
        // The filter matches in the middle of a name, not just at its start, and an expanded
        // folder with no listing is treated as one with nothing inside.
        QTest::newRow("an expanded folder without a listing by its own name")
            << QStringLiteral("mpt") << false << false << QStringList{"empty"};
        // None of the names contains a space, so nothing is left. Only an empty filter shows
        // everything; trimming the text would bring back the whole outline.
        QTest::newRow("blank filter is a filter")
            << QStringLiteral(" ") << false << false << QStringList{};
        QTest::newRow("nothing matches") << QStringLiteral("zzz") << true << true << QStringList{};
    }
    void rows()
    {
        QFETCH(QString, filter);
        QFETCH(bool, showHidden);
        QFETCH(bool, foldersFirst);
        QFETCH(QStringList, expected);
        const Tree tree;
        const QList<RemoteFile> shown =
            FileTree::rows(tree.files, tree.children, tree.opened, filter, showHidden, foldersFirst,
                           SortOrder::byName());
        QCOMPARE(ids(shown), expected);
    }

    // Flattening must hand entries on unchanged. Hidden names are shown and no filter is set, so
    // that as many rows as possible are checked against their source.
    void rowsKeepEveryField()
    {
        const Tree tree;
        const QList<RemoteFile> shown = FileTree::rows(tree.files, tree.children, tree.opened,
                                                       QString(), true, false, SortOrder::byName());
        for (const RemoteFile &file : shown) {
            // Looks up the listing the row came from. On a const QHash operator[] returns a value
            // and inserts nothing, and binding the result to a const reference keeps that
            // temporary alive for the check below.
            const QList<RemoteFile> &level =
                file.parent.isEmpty() ? tree.files : tree.children[file.parent];
            QVERIFY2(level.contains(file), qPrintable(file.id()));
        }
    }

    // Descending order turns the names round within each group but not the groups: "archive", the
    // last of the folders, still precedes "link-to-file", and the entries of "docs" follow the
    // same rule.
    void rowsSortEachLevelWithTheSameOrder()
    {
        const Tree tree;
        const SortOrder descending({SortOrder::Key{SortOrder::Field::Name, Qt::DescendingOrder}});
        QCOMPARE(ids(FileTree::rows(tree.files, tree.children, tree.opened, QString(), false, true,
                                    descending)),
                 (QStringList{"src", "src/main.cpp", "link-to-dir", "empty", "docs", "docs/notes",
                              "docs/notes/todo.md", "docs/Caf\u00e9.txt", "archive", "link-to-file",
                              "b.txt", "README"}));
    }

    // Remote names need not be UTF-8: a byte kept by the remote text codec sorts by its code
    // unit and does not stop the filter from finding the rest of the name.
    void rowsWithBytesThatAreNotUtf8()
    {
        // Both names hold a lone low surrogate standing for an undecodable byte, one in the place
        // of the last letter and one after a readable é.
        const QString escaped = QStringLiteral("caf") + QChar(0xDCE9);
        const QString other = QStringLiteral("Caf\u00e9") + QChar(0xDCFF);
        const QList<RemoteFile> files{row(escaped), row(other), row(QStringLiteral("cafe"))};
        // The capital C puts the second name first; then e (U+0065) sorts before the unit DCE9, so
        // "cafe" precedes the escaped name.
        QCOMPARE(names(FileTree::rows(files, {}, {}, QString(), false, false, SortOrder::byName())),
                 (QStringList{other, QStringLiteral("cafe"), escaped}));
        QCOMPARE(names(FileTree::rows(files, {}, {}, QStringLiteral("CAF"), false, false,
                                      SortOrder::byName())),
                 (QStringList{other, QStringLiteral("cafe"), escaped}));
        // The é folds to e and matches despite the stray unit behind it. DCE9 is not taken for an
        // é, so that name drops out.
        QCOMPARE(names(FileTree::rows(files, {}, {}, QStringLiteral("cafe"), false, false,
                                      SortOrder::byName())),
                 (QStringList{other, QStringLiteral("cafe")}));
    }

    // The left column is what remains expanded after closing the folder, in sorted order.
    void closing_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("a folder and everything expanded inside")
            << QStringLiteral("a") << QStringList{"a b", "ab", "b", "b/a"};
        QTest::newRow("a subfolder only")
            << QStringLiteral("a/b") << QStringList{"a", "a b", "ab", "b", "b/a"};
        QTest::newRow("a folder not expanded")
            << QStringLiteral("c") << QStringList{"a", "a b", "a/b", "a/b/c", "ab", "b", "b/a"};
    }
    void closing()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, left);
        // "ab" and "a b" begin with the same letter as "a" but lie outside it, so a bare prefix
        // test would close them too; "b/a" ends in that name and must stay as well.
        const QSet<QString> opened{"a", "a/b", "a/b/c", "ab", "a b", "b", "b/a"};
        QStringList result = FileTree::closing(id, opened).values();
        // A QSet has no fixed order, so the ids are sorted before comparing. A space sorts before
        // a slash, which is why "a b" precedes "a/b" in the expected lists.
        result.sort();
        QCOMPARE(result, left);
    }
};

// Starts only a QCoreApplication, so the tests need no display; a test that uses widgets would
// need QTEST_MAIN instead.
QTEST_GUILESS_MAIN(TestFileTree)
#include "tst_filetree.moc"
