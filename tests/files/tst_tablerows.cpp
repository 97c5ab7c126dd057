/*
 * Checks the rules behind the file table with data-driven Qt tests that need no window: a slot
 * ending in _data fills a table of cases, and Qt runs the slot of the matching name once for each
 * row. Two helpers turn short ids into RemoteFile rows and rows back into ids, so that cases read
 * as plain strings. The row tests pass a RowInput to TableRows, the sorting test sends one
 * SortOrder through successive clicks, and the layout tests go from raw bytes to a Layout and
 * back. The slots share no state.
 */
#include "TempSettings.h"
#include "files/FileColumns.h"
#include "files/FileListModel.h"
#include "files/FileSource.h"
#include "files/FilesSettings.h"
#include "files/TableRows.h"
#include "platform/Defaults.h"

#include <QTest>

// The file table's rules without a table: its rows, the selection it keeps, the rows a drag
// carries, the order a header click makes, its cells' texts and its saved column layout.
class TestTableRows : public QObject {
    Q_OBJECT

    static RemoteFile row(const QString &id, RemoteFile::Kind kind = RemoteFile::Kind::File)
    {
        RemoteFile file;
        // The id "a/b/c" splits into the name "c" and the parent "a/b". Without a slash
        // lastIndexOf() gives -1, so mid(0) takes the whole id as the name and the parent stays
        // empty.
        const qsizetype slash = id.lastIndexOf(QLatin1Char('/'));
        file.name = id.mid(slash + 1);
        file.parent = slash < 0 ? QString() : id.left(slash);
        file.kind = kind;
        // A fixed date and mode keep two rows made from the same id alike, so a test sees only the
        // difference it sets itself.
        file.modified = RemoteFile::distantPast();
        file.mode = QStringLiteral("-rw-r--r--");
        return file;
    }

    static QStringList ids(const QList<RemoteFile> &rows)
    {
        // The rows keep their order here, so comparing the lists also checks the sorting.
        QStringList list;
        for (const RemoteFile &file : rows)
            list.append(file.id());
        return list;
    }

private Q_SLOTS:
    // Search results are shown as found: no folders first, no filter, no expanded rows; only
    // hidden names go unless they are shown.
    void searchResults_data()
    {
        QTest::addColumn<bool>("showHidden");
        QTest::addColumn<QStringList>("ids");
        // The order goes by name and not by id: c/.env comes first as "." sorts before letters,
        // and a/Zoo comes before b/apple as capitals sort before small letters.
        QTest::newRow("hidden dropped") << false << QStringList{"a/Zoo", "b/apple", "z"};
        QTest::newRow("hidden shown") << true << QStringList{"c/.env", "a/Zoo", "b/apple", "z"};
    }
    void searchResults()
    {
        QFETCH(bool, showHidden);
        // This variable hides the static helper of the same name, which is why the calls below go
        // through this->.
        QFETCH(QStringList, ids);
        TableRows::RowInput input;
        // This file and the filter are decoys: if either had an effect, the results would gain a
        // row or lose them all.
        input.files = {row(QStringLiteral("unrelated"))};
        input.filter = QStringLiteral("nothing matches this");
        input.showHidden = showHidden;
        // The folder "z" would move to the top if this setting counted for results; the cases
        // expect it last.
        input.foldersFirst = true;
        input.results = QList<RemoteFile>{
            row(QStringLiteral("z"), RemoteFile::Kind::Folder), row(QStringLiteral("b/apple")),
            row(QStringLiteral("c/.env")), row(QStringLiteral("a/Zoo"))};
        QCOMPARE(this->ids(TableRows::shown(input)), ids);
        // Without results, the folder's own rows with the filter.
        input.results.reset();
        // The same filter now applies and "unrelated" does not match it, so no row is left.
        QCOMPARE(this->ids(TableRows::shown(input)), QStringList());
    }

    // A new filter, other expanded folders or other results narrow the selection; a reload
    // of the same folder and the other inputs leave it alone.
    void selectionRule_data()
    {
        // The number picks the case in the switch of selectionRule(), so the two must be changed
        // together; 7 lands in the default branch.
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("narrows");
        QTest::newRow("files") << 0 << false;
        QTest::newRow("filter") << 1 << true;
        QTest::newRow("opened") << 2 << true;
        QTest::newRow("results") << 3 << true;
        QTest::newRow("hidden shown") << 4 << false;
        QTest::newRow("folders first") << 5 << false;
        QTest::newRow("order") << 6 << false;
        QTest::newRow("children") << 7 << false;
    }
    void selectionRule()
    {
        QFETCH(int, change);
        QFETCH(bool, narrows);
        TableRows::RowInput before;
        before.files = {row(QStringLiteral("a")), row(QStringLiteral("b"))};
        // Starting from a copy makes the one field set below the only difference between the two
        // inputs.
        TableRows::RowInput after = before;
        switch (change) {
        case 0:
            after.files.removeLast();
            break;
        case 1:
            after.filter = QStringLiteral("a");
            break;
        case 2:
            after.opened = {QStringLiteral("a")};
            break;
        case 3:
            after.results = QList<RemoteFile>{row(QStringLiteral("a"))};
            break;
        case 4:
            after.showHidden = true;
            break;
        case 5:
            // This is a change only because a new RowInput has foldersFirst on.
            after.foldersFirst = false;
            break;
        case 6:
            // The column has to give an order other than the default one, or the two inputs would
            // be equal.
            after.sortOrder = FileListModel::sortedBy(before.sortOrder, 1, Qt::AscendingOrder);
            break;
        default:
            after.children.insert(QStringLiteral("a"), {row(QStringLiteral("a/x"))});
        }
        // Guards the cases themselves: with equal inputs, an expected "false" would prove nothing.
        QVERIFY(before != after);
        QCOMPARE(TableRows::narrowsSelection(before, after), narrows);
        // Each changed input still shows "a" and none shows "gone", so the ids without a shown row
        // drop out, whether or not the rule asks for narrowing.
        const QSet<QString> kept = TableRows::narrowed(
            {QStringLiteral("a"), QStringLiteral("gone")}, TableRows::shown(after));
        QCOMPARE(kept, QSet<QString>{QStringLiteral("a")});
    }

    // A row counts as inside only if it is selected itself and a folder above it is selected too.
    // That folder need not be the direct parent: a/b/c is inside "a" though a/b is not selected.
    void inSelectedFolder_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<bool>("inside");
        QTest::newRow("child of a selected folder") << "a/b" << QStringList{"a", "a/b"} << true;
        QTest::newRow("deeper") << "a/b/c" << QStringList{"a", "a/b/c"} << true;
        QTest::newRow("folder itself") << "a" << QStringList{"a", "a/b"} << false;
        QTest::newRow("not selected") << "a/b" << QStringList{"a"} << false;
        QTest::newRow("sibling selected") << "a/b" << QStringList{"a/c", "a/b"} << false;
        // "ab/c" begins with the text "a" but not with "a/", so a match has to end at a slash.
        QTest::newRow("name prefix is no folder") << "ab/c" << QStringList{"a", "ab/c"} << false;
    }
    void inSelectedFolder()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, selection);
        QFETCH(bool, inside);
        QCOMPARE(TableRows::inSelectedFolder(id, QSet<QString>(selection.begin(), selection.end())),
                 inside);
    }

    // A header click puts its column first; the keys before it break its ties, and a second
    // click on the same column only turns its direction.
    void headerClicks()
    {
        using F = SortOrder::Field;
        SortOrder order = SortOrder::byName();
        // The keys are now size descending, then name ascending; the next click puts the owner in
        // front of both.
        order = FileListModel::sortedBy(order, FileListModel::SizeColumn, Qt::DescendingOrder);
        order = FileListModel::sortedBy(order, FileListModel::OwnerColumn, Qt::AscendingOrder);
        QCOMPARE(order.keys(), (QList<SortOrder::Key>{{F::Owner, Qt::AscendingOrder},
                                                      {F::Size, Qt::DescendingOrder},
                                                      {F::Name, Qt::AscendingOrder}}));
        // Size moves from second place to the front with its new direction. Its old key goes, so
        // owner and name follow with no second entry for size.
        order = FileListModel::sortedBy(order, FileListModel::SizeColumn, Qt::AscendingOrder);
        QCOMPARE(order.keys(), (QList<SortOrder::Key>{{F::Size, Qt::AscendingOrder},
                                                      {F::Owner, Qt::AscendingOrder},
                                                      {F::Name, Qt::AscendingOrder}}));

        // The three files of size 1 come before "big" with 9. Their owners are equal, so the name
        // decides, and "B" sorts before "a" and "b".
        RemoteFile big = row(QStringLiteral("big"));
        big.size = 9;
        RemoteFile b = row(QStringLiteral("b"));
        b.size = 1;
        RemoteFile a = row(QStringLiteral("a"));
        a.size = 1;
        RemoteFile capital = row(QStringLiteral("B"));
        capital.size = 1;
        QCOMPARE(ids(order.sorted({big, b, a, capital})), (QStringList{"B", "a", "b", "big"}));
    }

    void permissionsTooltip_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("octal");
        // The type letter is left out and each group of three makes a digit from r = 4, w = 2 and
        // x = 1: rwx is 7, r-x is 5.
        QTest::newRow("folder") << "drwxr-xr-x"
                                << "755";
        // The s stands for execute and setuid together: the owner's digit stays 7 and a 4 goes in
        // front.
        QTest::newRow("setuid") << "-rwsr-xr-x"
                                << "4755";
        // Leading zeros are dropped, so no rights at all read "0" and not "000".
        QTest::newRow("none") << "----------"
                              << "0";
        // One letter that is no permission leaves the whole octal text empty instead of giving a
        // partial number.
        QTest::newRow("unreadable") << "-rwxq-x---"
                                    << "";
    }
    void permissionsTooltip()
    {
        QFETCH(QString, mode);
        QFETCH(QString, octal);
        RemoteFile file = row(QStringLiteral("f"));
        file.mode = mode;
        QCOMPARE(FileListModel::octalText(file), octal);
        // Only the type letter is cut off, so a mode without an octal form still shows its
        // letters.
        QCOMPARE(file.permissions(), mode.mid(1));
    }

    void columnLayouts_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<bool>("permissions");
        const QStringList all{"name", "size", "modified", "permissions", "owner", "group"};
        const QStringList byDefault{"permissions", "owner", "group"};
        // Missing data, plain text and a JSON array all give the default layout, not an error.
        QTest::newRow("new user") << QByteArray() << all << byDefault << false;
        QTest::newRow("not JSON") << QByteArray("name,size") << all << byDefault << false;
        QTest::newRow("another JSON") << QByteArray("[1,2]") << all << byDefault << false;
        // The stored columns come first, and the missing modified, owner and group follow in the
        // default order, hidden. The name column cannot be hidden, so it leaves the hidden list
        // while size stays in it. Permissions is listed and not hidden, hence true.
        QTest::newRow("ours")
            << QByteArray(R"({"order":["size","name","permissions"],"hidden":["name","size"]})")
            << QStringList{"size", "name", "permissions", "modified", "owner", "group"}
            << QStringList{"size", "modified", "owner", "group"} << true;
    }
    void columnLayouts()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, order);
        QFETCH(QStringList, hidden);
        QFETCH(bool, permissions);
        const FileColumns::Layout layout = FileColumns::layout(data);
        QCOMPARE(layout.order, order);
        QCOMPARE(layout.hidden, hidden);
        QCOMPARE(FileColumns::permissions(data), permissions);
        QCOMPARE(FileColumns::decoded(FileColumns::encoded(layout)), layout);

        // Turning the column on has to work from unreadable data as well, and turning it off
        // starts from the bytes just made.
        const QByteArray on = FileColumns::withPermissions(data, true);
        QVERIFY(FileColumns::permissions(on));
        QVERIFY(!FileColumns::permissions(FileColumns::withPermissions(on, false)));
    }

    // Widths read back as written; the user's file keeps what it held before our first write.
    void storedLayouts_data()
    {
        // Text that is no layout would be lost by our first write, so only that case expects a
        // backup.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("backedUp");
        QTest::newRow("nothing") << QString() << false;
        QTest::newRow("ours") << R"({"order":["name"],"hidden":[]})" << false;
        QTest::newRow("not ours") << "name;size;100" << true;
    }
    void storedLayouts()
    {
        QFETCH(QString, stored);
        QFETCH(bool, backedUp);
        TempSettings settings(TempSettings::ProductDefaults);
        // The value goes in under its raw key and is read back through FilesColumnsLocal, so both
        // have to name the same entry.
        if (!stored.isEmpty())
            settings->set(QStringLiteral("filesColumnsMac"), stored);
        FileColumns::Layout layout =
            FileColumns::layout(settings->get(Settings::FilesColumnsLocal));
        layout.widths.insert(QStringLiteral("name"), 240);
        FileColumns::store(settings.defaults(), Settings::FilesColumnsLocal,
                           FileColumns::encoded(layout));
        QCOMPARE(FileColumns::layout(settings->get(Settings::FilesColumnsLocal)).widths,
                 (QHash<QString, int>{{QStringLiteral("name"), 240}}));
        // The backup holds the old text unchanged, under the key's name with "-backup" added;
        // without one the read gives an empty string.
        QCOMPARE(settings->string(QStringLiteral("filesColumnsMac-backup")),
                 backedUp ? stored : QString());
        // A second change has nothing more to keep.
        FileColumns::store(settings.defaults(), Settings::FilesColumnsLocal, QByteArray());
        // The second store() meets the layout written by the first, so the count does not grow.
        QCOMPARE(settings->keptBackups().size(), backedUp ? 1 : 0);
    }
};

// Runs without a GUI application, so no display is needed. The .moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTableRows)
#include "tst_tablerows.moc"
