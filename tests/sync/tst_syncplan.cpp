/*
 * Checks the rules a folder sync decides by, using small trees written as text, so no server or
 * synced folder is needed. Each function ending in _data fills a table, and Qt Test runs the
 * function of the same name once per row, fetching the columns by name. Trees pass through tree()
 * into SyncPlan::make, and described() turns the plan back into one line to compare. The find
 * command and the record reader are two ends of one format: what the command prints, serverEntries
 * splits. The tests share no fields, so each can run alone and in any order.
 */
#include "SyncTrees.h"
#include "TempSettings.h"
#include "platform/Defaults.h"
#include "sync/SyncCommand.h"
#include "sync/SyncPlan.h"
#include "sync/SyncSettings.h"

#include <QTest>

using SyncTrees::described;
using SyncTrees::tree;

// Lets the enum be a column type: addColumn and QFETCH pass values through Qt's meta-type system.
Q_DECLARE_METATYPE(SyncDirection)

// The plan of a sync from the two trees, its helpers, and the server's find command and the
// reading of its records.
class TestSyncPlan : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The direction of the last sync is stored as the text earlier versions wrote, and that
    // text reads as the direction again; a text that names none reads as towards the server.
    void directionStored_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<SyncDirection>("direction");
        // True stores the row through the typed setting, which tests the encoding; false stores
        // the raw text, the only way to get a text in that no direction encodes to.
        QTest::addColumn<bool>("written");
        QTest::newRow("to the server") << "toServer" << SyncDirection::ToServer << true;
        QTest::newRow("to this computer") << "toMac" << SyncDirection::ToLocal << true;
        QTest::newRow("both ways") << "both" << SyncDirection::Both << true;
        // Reading falls back to ToServer but leaves the stored text alone: originalText still has
        // to give "sideways".
        QTest::newRow("unknown") << "sideways" << SyncDirection::ToServer << false;
    }
    void directionStored()
    {
        QFETCH(QString, text);
        QFETCH(SyncDirection, direction);
        QFETCH(bool, written);
        TempSettings settings;
        // The typed key turns the direction into its text. Wrapping the key in a QString instead
        // stores the text as it stands, without that conversion.
        if (written)
            settings->set(Settings::SyncDirection, direction);
        else
            settings->set(QString(Settings::SyncDirection), text);
        Defaults &reopened = settings.reopen();
        QCOMPARE(reopened.originalText(Settings::SyncDirection), text);
        QCOMPARE(reopened.get(Settings::SyncDirection), direction);
    }

    // A tree is written as "path:kind:size:seconds" items joined by "; ", with kind f for a file,
    // d for a folder and l for a link, and an optional fifth field for the precision of the date
    // in seconds. In the expected plan, up and down are copies, cf conflicts, sf and mf the
    // folders to make on the server and here, ds the topmost server items to delete, rm the single
    // removals in the order they run, and dm the local items to delete. An empty text means no
    // work at all.
    void make_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QString>("plan");

        const QStringList none;
        // Sizes 5 and 6 prove the contents differ, while the dates name no newer side. A one-way
        // sync lets its source win; the next row, going both ways, has no source to prefer and
        // must leave the choice open.
        QTest::newRow("equal dates, other size: uploaded")
            << "a:f:5:100"
            << "a:f:6:100"
            << "toServer" << false << none << "up[a]";
        QTest::newRow("equal dates, other size, both ways: a conflict")
            << "a:f:5:100"
            << "a:f:6:100"
            << "both" << false << none << "cf[a]";
        QTest::newRow("server newer, same size: nothing") << "a:f:5:100"
                                                          << "a:f:5:200"
                                                          << "toServer" << false << none << "";
        // Only the size differs from the row above. With equal sizes the newer server date is
        // ignored, but with 5 against 6 an upload would destroy a later change, so the file
        // becomes a conflict even in a one-way sync.
        QTest::newRow("server newer, other size: a conflict, never overwritten")
            << "a:f:5:100"
            << "a:f:6:200"
            << "toServer" << false << none << "cf[a]";
        // A newer date on the source side is enough by itself: an edit can leave the size at 5.
        QTest::newRow("local newer, same size: uploaded") << "a:f:5:200"
                                                          << "a:f:5:100"
                                                          << "toServer" << false << none << "up[a]";
        // 101 - 100 = 1 s, exactly the tolerance, so the limit itself still counts as equal.
        QTest::newRow("one tolerance apart counts as the same time")
            << "a:f:5:101"
            << "a:f:5:100"
            << "toServer" << false << none << "";
        // The server date is only good to 60 s. 159 - 100 = 59 lies within that and says nothing;
        // in the next row 161 - 100 = 61 lies beyond it and makes the local file newer.
        QTest::newRow("59 s newer against a minute's precision: nothing")
            << "a:f:5:159"
            << "a:f:5:100:60"
            << "toServer" << false << none << "";
        QTest::newRow("61 s newer against a minute's precision: uploaded")
            << "a:f:5:161"
            << "a:f:5:100:60"
            << "toServer" << false << none << "up[a]";
        QTest::newRow("server newer downloads") << "a:f:5:100"
                                                << "a:f:5:300"
                                                << "toMac" << false << none << "down[a]";
        QTest::newRow("both ways, the newer wins on each side")
            << "a:f:1:300; b:f:1:100"
            << "a:f:1:100; b:f:1:300"
            << "both" << false << none << "up[a] down[b]";
        // x/y can't be uploaded while the server has a file at x, so the conflict takes everything
        // below it out of the plan. z is unrelated and still goes.
        QTest::newRow("folder against file: a conflict, nothing below it")
            << "x:d:0:0; x/y:f:1:0; z:f:1:0"
            << "x:f:1:0"
            << "toServer" << true << none << "up[z] cf[x]";
        // x/z is missing locally only because x is a file there. Deleting it would settle the
        // conflict by force, so only w is removed.
        QTest::newRow("nothing below a conflict is deleted")
            << "x:f:1:0"
            << "x:d:0:0; x/z:f:1:0; w:f:1:0"
            << "toServer" << true << none << "ds[w] rm[f:w] cf[x]";
        QTest::newRow("nothing below a conflict is trashed") << "x:d:0:0; x/z:f:1:0"
                                                             << "x:f:1:0"
                                                             << "toMac" << true << none << "cf[x]";
        // Deleting is on, so k, which exists only on the server, would be removed if it were a
        // file.
        QTest::newRow("a link on one side only is neither copied nor deleted")
            << "l:l:0:0"
            << "k:l:0:0"
            << "toServer" << true << none << "";
        QTest::newRow("a link against a file: a conflict")
            << "l:l:0:0"
            << "l:f:3:0"
            << "toServer" << false << none << "cf[l]";
        // With two equal sides, an item found on one side only is taken as new there, never as
        // deleted on the other, so the deleting flag has no effect.
        QTest::newRow("both ways with deleting deletes nothing")
            << "m:f:1:0"
            << "s:f:1:0"
            << "both" << true << none << "up[m] down[s]";
        // Folders are listed apart from the files in them, since n and o have to exist before n/f
        // and o/g can be put there.
        QTest::newRow("new folders on both sides")
            << "n:d:0:0; n/f:f:1:0"
            << "o:d:0:0; o/g:f:2:0"
            << "both" << false << none << "up[n/f] down[o/g] sf[n] mf[o]";
        // rmdir works only on an empty folder, so the order matters: b.txt at depth three, then
        // the two files at depth two, then old/sub and last old. The .DS_Store is listed here
        // although such names are otherwise ignored, because leaving it would make the last rmdir
        // fail. ds names just old, which covers all five removals.
        QTest::newRow("a removed folder: files deepest first, then its folders")
            << ""
            << "old:d:0:0; old/a.txt:f:1:0; old/sub:d:0:0; old/sub/b.txt:f:1:0; "
               "old/.DS_Store:f:1:0"
            << "toServer" << true << none
            << "ds[old] rm[f:old/sub/b.txt f:old/.DS_Store f:old/a.txt d:old/sub d:old]";
        // "-" sorts before "/", so old-x falls between old and old/a in a sorted list. What
        // belongs to old has to be told by the prefix "old/", and a walk can't stop at the first
        // name that lacks it.
        QTest::newRow("a removed folder takes nothing of a sibling sharing its start")
            << "older:f:1:0; old-x:f:1:0"
            << "old:d:0:0; old/a:f:1:0; older:f:1:0; old-x:f:1:0"
            << "toServer" << true << none << "ds[old] rm[f:old/a d:old]";
        // The pattern protects x.bak, so keep can't become empty and its rmdir would fail. The
        // folder leaves the plan, and y.txt becomes a topmost deletion itself.
        QTest::newRow("a folder holding a filtered file stays, the rest goes")
            << ""
            << "keep:d:0:0; keep/x.bak:f:1:0; keep/y.txt:f:1:0"
            << "toServer" << true << QStringList{"*.bak"} << "ds[keep/y.txt] rm[f:keep/y.txt]";
        // Nothing exists locally, so each of these would be a download if its name were not left
        // out.
        QTest::newRow("junk names on the server are never in any list")
            << ""
            << ".DS_Store:f:1:0; ._a:f:1:0; .a.quillmere-12AB34:f:1:0; Icon\r:f:0:0"
            << "toMac" << false << none << "";
        // Unlike the .DS_Store inside a removed folder, these stand in no folder that is going
        // away, so they stay, and .Trashes keeps its contents too.
        QTest::newRow("junk names on the server are never deleted")
            << ""
            << ".DS_Store:f:1:0; .Trashes:d:0:0; .Trashes/x:f:1:0"
            << "toServer" << true << none << "";
        QTest::newRow("an anchored pattern leaves out the top-level one only")
            << "build:d:0:0; build/o:f:1:0; src:d:0:0; src/build:d:0:0; src/build/o:f:1:0"
            << ""
            << "toServer" << false << QStringList{"/build"} << "up[src/build/o] sf[src src/build]";
        // The star also matches slashes, so "/a*b" covers a/x/b. find's -path treats "./a*b" the
        // same way, which keeps both sides agreed on what is left out. The folder a/x doesn't
        // match and is still made, though nothing goes into it.
        QTest::newRow("an anchored wildcard reaches below a folder")
            << "a:d:0:0; a/x:d:0:0; a/x/b:f:1:0; a/y:f:1:0"
            << ""
            << "toServer" << false << QStringList{"/a*b"} << "up[a/y] sf[a a/x]";
        // Both spellings of é compose to U+00E9, which sorts after f (U+0066). The tie between
        // them is broken by the raw text, where e (U+0065) comes before U+00E9, so the order is
        // the same on each run.
        QTest::newRow("one composed form twice: by the texts themselves")
            << QStringLiteral("\u00e9:f:1:0; e\u0301:f:1:0; f:f:1:0") << ""
            << "toServer" << false << none << QStringLiteral("up[f e\u0301 \u00e9]");
        QTest::newRow("a plain pattern leaves out every one")
            << "build:d:0:0; build/o:f:1:0; src:d:0:0; src/build:d:0:0; src/build/o:f:1:0"
            << ""
            << "toServer" << false << QStringList{"build"} << "sf[src]";
        // Moving m takes m/a along, so listing m/a as well would name a path that is already gone.
        QTest::newRow("deleting on this computer: topmost only")
            << "m:d:0:0; m/a:f:1:0; k:f:1:0"
            << "k:f:1:0"
            << "toMac" << true << none << "dm[m]";
        // d itself matches no pattern, but trashing it would take the filtered d/x.log with it, so
        // it stays.
        QTest::newRow("filtered local items are not trashed")
            << "m.log:f:1:0; d:d:0:0; d/x.log:f:1:0"
            << ""
            << "toMac" << true << QStringList{"*.log"} << "";
        QTest::newRow("empty trees give an empty plan") << ""
                                                        << ""
                                                        << "toServer" << true << none << "";
    }

    void make()
    {
        QFETCH(QString, local);
        QFETCH(QString, server);
        QFETCH(QString, direction);
        QFETCH(bool, deleting);
        QFETCH(QStringList, filters);
        QFETCH(QString, plan);

        // The decoded direction is dereferenced at once, so a row's text has to be toServer, toMac
        // or both.
        const SyncPlan made =
            SyncPlan::make(tree(local), tree(server),
                           *SettingText::decode<SyncDirection>(direction), deleting, filters);
        QCOMPARE(described(made), plan);
    }

    // Each download carries the server's size; each upload over a server file carries that
    // file, which keeps its owner, group and mode; a new upload carries none.
    void sizesAndReplacing()
    {
        // a is older on the server (100 against 200) and gets replaced; b exists only there. Mode
        // and owner are set so that comparing the whole entry below shows they are carried along.
        SyncTree server = tree("a:f:7:100; b:f:9:300");
        server[QStringLiteral("a")].mode = 0640;
        server[QStringLiteral("a")].owner = 1001;
        const SyncPlan up =
            SyncPlan::make(tree("a:f:5:200; n:f:1:0"), server, SyncDirection::ToServer, false, {});
        QCOMPARE(up.upload, (QStringList{"a", "n"}));
        QCOMPARE(up.replacing.size(), 1);
        QCOMPARE(up.replacing.value(QStringLiteral("a")), server.value(QStringLiteral("a")));
        // In this direction a is not fetched: its local copy is newer and of another size. Only b
        // is left, with its 9 bytes.
        const SyncPlan down =
            SyncPlan::make(tree("a:f:5:200"), server, SyncDirection::ToLocal, false, {});
        QCOMPARE(down.download, QStringList{"b"});
        QCOMPARE(down.sizes, (QHash<QString, qint64>{{"b", 9}}));
    }

    void topmost_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("topmost");

        // a covers both a/b and a/b/c, whatever their order in the input, and the result comes out
        // sorted.
        QTest::newRow("inside another")
            << QStringList{"a/b", "b", "a", "a/b/c"} << QStringList{"a", "b"};
        QTest::newRow("a sibling sharing the start is not inside")
            << QStringList{"ab", "a/x", "a"} << QStringList{"a", "ab"};
        // Scalar order: U+E000 before U+1F600, which UTF-16 order would turn round.
        QTest::newRow("scalar order, not UTF-16 order")
            << QStringList{QString::fromUtf16(u"\U0001F600"), QString::fromUtf16(u"\uE000"), "z"}
            << QStringList{"z", QString::fromUtf16(u"\uE000"), QString::fromUtf16(u"\U0001F600")};
        // Compared raw, e followed by U+0301 would land between e and f; composed to U+00E9 it
        // comes after f. The returned text keeps its two characters, since that is the spelling
        // the item was given with.
        QTest::newRow("ordered by the composed form, kept as given")
            << QStringList{QString::fromUtf16(u"e\u0301"), "f", "e"}
            << QStringList{"e", "f", QString::fromUtf16(u"e\u0301")};
    }

    void topmost()
    {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, topmost);
        QCOMPARE(SyncPlan::topmost(paths), topmost);
    }

    void within_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("set");
        // Says whether the path counts when it is in the set itself; without it only a true
        // ancestor does.
        QTest::addColumn<bool>("itself");
        QTest::addColumn<bool>("within");

        QTest::newRow("an ancestor") << "a/b/c" << QStringList{"a/b"} << false << true;
        QTest::newRow("the path itself, not asked")
            << "a/b" << QStringList{"a/b"} << false << false;
        QTest::newRow("the path itself, asked") << "a/b" << QStringList{"a/b"} << true << true;
        QTest::newRow("one component has no ancestors")
            << "a" << QStringList{"a"} << false << false;
        // Ancestors are whole components: those of ab/c are just ab, so a is no match.
        QTest::newRow("a name sharing the start") << "ab/c" << QStringList{"a"} << false << false;
    }

    void within()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, set);
        QFETCH(bool, itself);
        QFETCH(bool, within);
        QCOMPARE(SyncPlan::within(path, QSet<QString>(set.cbegin(), set.cend()), itself), within);
    }

    void skipped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("skipped");

        QTest::newRow(".DS_Store") << ".DS_Store" << true;
        QTest::newRow("._ names") << "._photo.jpg" << true;
        // Both the leading dot and the ".quillmere-" part are required. A visible name such as
        // a.quillmere-12AB34 below may be the user's own file and is synced.
        QTest::newRow("our temporary names") << ".a.txt.quillmere-12AB34" << true;
        QTest::newRow("our staging folder") << ".quillmere-12AB34CD" << true;
        QTest::newRow("not hidden, not ours") << "a.quillmere-12AB34" << false;
        // macOS keeps a folder's custom icon in a file whose name ends in a carriage return.
        // Without that character, Icon is an ordinary name.
        QTest::newRow("Icon and a carriage return") << "Icon\r" << true;
        QTest::newRow("Icon alone") << "Icon" << false;
        QTest::newRow(".Trashes") << ".Trashes" << true;
        QTest::newRow(".Spotlight-V100") << ".Spotlight-V100" << true;
        QTest::newRow(".fseventsd") << ".fseventsd" << true;
        QTest::newRow(".TemporaryItems") << ".TemporaryItems" << true;
        QTest::newRow("case counts") << ".ds_store" << false;
        QTest::newRow("a plain hidden name") << ".profile" << false;
    }

    void skipped()
    {
        QFETCH(QString, name);
        QFETCH(bool, skipped);
        QCOMPARE(SyncPlan::skipped(name), skipped);
    }

    void serverEntries_data()
    {
        // Each record is type, size, time, octal mode, owner, group and path, parted by TABs and
        // ended by a NUL. QStringLiteral takes its length from the literal, so the NULs inside
        // survive.
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("tree");

        // The tree as "path:kind:size:seconds" where it reads; the mode, owner and group
        // follow as "mode/owner/group" (- for unset).
        QTest::newRow("a file and a folder")
            << QStringLiteral("d\t4096\t1700000000.5\t755\t1000\t1000\tsub\0"
                              "f\t12\t1700000001.0000000000\t644\t1000\t100\tsub/a.txt\0")
            << "sub:d:4096:1700000000:755/1000/1000; sub/a.txt:f:12:1700000001:644/1000/100";
        // Anything that is neither file nor folder, here a pipe, is marked as a link, which the
        // plan never copies or deletes when it is on one side only.
        QTest::newRow("other types are links")
            << QStringLiteral("l\t7\t1\t777\t0\t0\tlink\0p\t0\t1\t644\t0\t0\tfifo\0")
            << "fifo:l:0:1:644/0/0; link:l:7:1:777/0/0";
        // A bad record costs only itself: the one after its NUL is still read.
        QTest::newRow("six fields: skipped")
            << QStringLiteral("f\t1\t1\t644\t0\tname\0f\t2\t1\t644\t0\t0\tok\0")
            << "ok:f:2:1:644/0/0";
        // Only the first six TABs separate fields; the rest of the record is the path. NUL is the
        // one character a path can't hold, so it alone can end a record.
        QTest::newRow("TABs in the path stay in it")
            << QStringLiteral("f\t1\t1\t644\t0\t0\ta\tb\tc\0") << "a\tb\tc:f:1:1:644/0/0";
        QTest::newRow("a line feed in the path stays in it")
            << QStringLiteral("d\t1\t1\t755\t0\t0\tline\nfeed\0") << "line\nfeed:d:1:1:755/0/0";
        QTest::newRow("size empty or not a number: skipped")
            << QStringLiteral(
                   "f\t\t1\t644\t0\t0\ta\0f\tx\t1\t644\t0\t0\tb\0f\t3\t1\t644\t0\t0\tc\0")
            << "c:f:3:1:644/0/0";
        // The time is read as a floating-point number, with blanks around it allowed: .5 falls in
        // second 0 and 1e1 is 10.
        QTest::newRow("other number forms of the time")
            << QStringLiteral("f\t1\t.5\t644\t0\t0\ta\0f\t1\t 2 \t644\t0\t0\tb\0"
                              "f\t1\t1e1\t644\t0\t0\tc\0f\t1\t3.\t644\t0\t0\td\0")
            << "a:f:1:0:644/0/0; b:f:1:2:644/0/0; c:f:1:10:644/0/0; d:f:1:3:644/0/0";
        // A text that is no number makes the record unreadable. The next row's values do read as
        // numbers but fit no date, and are treated differently.
        QTest::newRow("time not a number: skipped")
            << QStringLiteral("f\t1\tsoon\t644\t0\t0\ta\0") << "";
        // Kept without a date: an item left out would look absent from the server.
        QTest::newRow("time out of range: kept undated")
            << QStringLiteral("f\t1\t1e300\t644\t0\t0\ta\0f\t2\tinf\t644\t0\t0\tb\0"
                              "f\t3\tnan\t644\t0\t0\tc\0")
            << "a:f:1:?:644/0/0; b:f:2:?:644/0/0; c:f:3:?:644/0/0";
        // Mode, owner and group are optional extras: one that can't be read is unset and the item
        // stays, whereas an unreadable size drops it.
        QTest::newRow("mode not octal: taken without a mode")
            << QStringLiteral("f\t1\t1\t9z\t0\t0\ta\0") << "a:f:1:1:-/0/0";
        QTest::newRow("owner and group not numbers: unset")
            << QStringLiteral("f\t1\t1\t4755\tbob\t\ta\0") << "a:f:1:1:4755/-/-";
        QTest::newRow("empty path: skipped") << QStringLiteral("f\t1\t1\t644\t0\t0\t\0") << "";
        QTest::newRow("a later record replaces an earlier one")
            << QStringLiteral("f\t1\t1\t644\t0\t0\ta\0f\t2\t1\t644\t0\t0\ta\0")
            << "a:f:2:1:644/0/0";
        QTest::newRow("no records") << QString() << "";
        // A path that would leave the listed folder is never taken.
        QTest::newRow("../x") << QStringLiteral("f\t1\t1\t644\t0\t0\t../x\0") << "";
        QTest::newRow("a/../../x") << QStringLiteral("f\t1\t1\t644\t0\t0\ta/../../x\0") << "";
        QTest::newRow("/etc/passwd") << QStringLiteral("f\t1\t1\t644\t0\t0\t/etc/passwd\0") << "";
        QTest::newRow("a//b") << QStringLiteral("f\t1\t1\t644\t0\t0\ta//b\0") << "";
        QTest::newRow("./a") << QStringLiteral("f\t1\t1\t644\t0\t0\t./a\0") << "";
        // The slash leaves an empty last component, which is refused like the one in the middle of
        // a//b.
        QTest::newRow("a/") << QStringLiteral("f\t1\t1\t644\t0\t0\ta/\0") << "";
        QTest::newRow("..") << QStringLiteral("d\t1\t1\t755\t0\t0\t..\0") << "";
        // Components are compared whole with "..", so a name that merely begins with it passes.
        QTest::newRow("a name starting with two dots is fine")
            << QStringLiteral("f\t1\t1\t644\t0\t0\t..a\0") << "..a:f:1:1:644/0/0";
    }

    void serverEntries()
    {
        QFETCH(QString, output);
        QFETCH(QString, tree);

        const SyncTree read = SyncPlan::serverEntries(output);
        QStringList described;
        // Sorted so that the text doesn't depend on the order the tree yields its keys in.
        QStringList keys = read.keys();
        keys.sort();
        for (const QString &path : keys) {
            const SyncEntry &entry = read.value(path);
            // Shows an unset value as "-". Mode is printed in base 8 to read as it does in the
            // record, owner and group in base 10.
            const auto shown = [](const auto &value, int base) {
                return value ? QString::number(*value, base) : QStringLiteral("-");
            };
            described.append(
                QStringLiteral("%1:%2:%3:%4:%5/%6/%7")
                    .arg(path, entry.folder ? "d"
                               : entry.link ? "l"
                                            : "f")
                    .arg(entry.size)
                    .arg(entry.modified.isValid()
                             ? QString::number(entry.modified.toSecsSinceEpoch())
                             : QStringLiteral("?"))
                    .arg(shown(entry.mode, 8), shown(entry.owner, 10), shown(entry.group, 10)));
            // Dates are compared to a whole second even though find prints fractions of one.
            QCOMPARE(entry.precision, 1.0);
        }
        QCOMPARE(described.join(QStringLiteral("; ")), tree);
    }

    void fractionalTimes()
    {
        // The table above shows whole seconds only, so the fraction is checked here: .25 s has to
        // arrive as 250 ms. A quarter is exact in binary, so no rounding can blur the result.
        const SyncTree read =
            SyncPlan::serverEntries(QStringLiteral("f\t1\t1700000000.2500000000\t644\t0\t0\ta\0"));
        QCOMPARE(read.value(QStringLiteral("a")).modified,
                 QDateTime::fromMSecsSinceEpoch(1700000000250LL, Qt::UTC));
    }

    void syncPrune_data()
    {
        QTest::addColumn<QStringList>("patterns");
        QTest::addColumn<QStringList>("words");

        // No patterns have to give no words, because find rejects an empty pair of parentheses.
        QTest::newRow("none") << QStringList() << QStringList();
        // A pattern with a slash anywhere is a path from the top and gets "./" in front, as find's
        // own paths do; one without is a name at any depth. The parentheses are needed because
        // -prune binds more tightly than -o and would otherwise belong to the last test alone.
        QTest::newRow("names and anchored paths")
            << QStringList{"node_modules", "/build", "*.log", "src/gen"}
            << QStringList{"(",  "-name", "node_modules", "-o", "-path", "./build",
                           "-o", "-name", "*.log",        "-o", "-path", "./src/gen",
                           ")",  "-prune"};
    }

    void syncPrune()
    {
        QFETCH(QStringList, patterns);
        QFETCH(QStringList, words);
        QCOMPARE(SFTP::syncPrune(patterns), words);
    }

    void syncFindCommand_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("patterns");
        QTest::addColumn<QString>("command");

        // The word sh after the script becomes $0, the folder $1, and the prune words what "$@"
        // holds after the shift. A failed cd exits before find can list some other folder. Since
        // -printf stands before the prune words, a matching folder is itself recorded and only its
        // contents are left out. The '\'' sequences put single quotes inside a single-quoted word.
        const QString start =
            QStringLiteral("sh -c 'cd -- \"$1\" || exit 1; shift; find . -mindepth 1 -printf "
                           "'\\''%y\\t%s\\t%T@\\t%m\\t%U\\t%G\\t%P\\0'\\'' \"$@\"' sh ");
        QTest::newRow("no patterns: ends with the folder")
            << "/srv/site" << QStringList() << start + "/srv/site";
        // Parentheses and the star mean something to the shell and get quotes; plain words stay
        // bare.
        QTest::newRow("the prune words, quoted where they need it")
            << "/srv/site" << QStringList{"node_modules", "/build", "*.log", "src/gen"}
            << start + "/srv/site '(' -name node_modules -o -path ./build -o -name '*.log' -o "
                       "-path ./src/gen ')' -prune";
        QTest::newRow("a folder with a space")
            << "/srv/My Site" << QStringList() << start + "'/srv/My Site'";
        // Single quotes keep $ and * literal. The quote in the name closes them, adds an escaped
        // quote and opens them again.
        QTest::newRow("a folder with $, * and a single quote")
            << "/srv/$a*b's" << QStringList() << start + "'/srv/$a*b'\\''s'";
        // Each pattern follows its own -name, so find reads -delete as a name to match and not as
        // an action.
        QTest::newRow("hostile patterns stay one word each")
            << "/" << QStringList{"-delete", "-exec", "'"}
            << start + "/ '(' -name -delete -o -name -exec -o -name ''\\''' ')' -prune";
    }

    void syncFindCommand()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, patterns);
        QFETCH(QString, command);
        QCOMPARE(SFTP::syncFindCommand(folder, patterns), command);
    }

    // The script inside the command is the 92 characters it must be.
    void scriptLength()
    {
        const QString command = SFTP::syncFindCommand(QStringLiteral("/"), {});
        // Six characters are "sh -c " and five are " sh /", the folder being just "/". What is
        // left is the quoted script, 100 characters: 92, two outer quotes, and three extra for
        // each of the two inner quotes.
        const QString quoted = command.mid(6, command.size() - 6 - QStringLiteral(" sh /").size());
        QString script = quoted.mid(1, quoted.size() - 2);
        // Undoes the quoting, so that the length is that of the script the shell runs.
        script.replace(QStringLiteral("'\\''"), QStringLiteral("'"));
        QCOMPARE(script.size(), 92);
    }
};

// Runs on a QCoreApplication, so no display is needed. The class is declared in a .cpp file, so
// its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestSyncPlan)
#include "tst_syncplan.moc"
