/*
 * Exercises the state behind the permissions sheet with no window at all. Short text lines become
 * RemoteFile rows, the rows make a PermissionsEdit, its setters are driven, and what it then
 * reports is compared. Two helpers turn the nine permission bits and the resulting
 * PermissionsChange into text, so one comparison covers a whole state and a failure prints
 * readably. Slots ending in _data fill a table, and the slot of the same name runs once per table
 * row, fetching the columns by name. Each run builds its own edit, so no state passes between them
 * and their order does not matter.
 */
#include "panel/PermissionsEdit.h"

#include <QTest>

namespace {

// A row from "mode owner group [name]": a mode starting with "d" is a folder, with "l" a link.
RemoteFile row(const QString &line)
{
    // Splitting keeps empty parts, so a doubled space would shift the later fields by one. Missing
    // parts come back from value() as empty strings.
    const QStringList parts = line.split(QLatin1Char(' '));
    RemoteFile item;
    item.mode = parts.value(0);
    item.owner = parts.value(1);
    item.group = parts.value(2);
    // With only three words on the line there is no fourth part, and the default keeps the name
    // from being empty.
    item.name = parts.value(3, QStringLiteral("item"));
    item.kind = item.mode.startsWith(QLatin1Char('d'))   ? RemoteFile::Kind::Folder
                : item.mode.startsWith(QLatin1Char('l')) ? RemoteFile::Kind::Link
                                                         : RemoteFile::Kind::File;
    return item;
}

QList<RemoteFile> rows(const QStringList &lines)
{
    QList<RemoteFile> items;
    for (const QString &line : lines)
        items.append(row(line));
    return items;
}

// The nine checkboxes, row by row, as "rwx" triplets with "-" for an empty box.
QString ticked(const PermissionsEdit &edit)
{
    // Only the nine read, write and execute bits are looked at: 0750 gives "rwx r-x ---", while
    // 04755 and 0755 both give "rwx r-x r-x". Cases about the setuid, setgid or sticky bit
    // therefore need value() or octalText() as well.
    QString shown;
    for (int who = 0; who < 3; ++who) {
        if (who > 0)
            shown += QLatin1Char(' ');
        for (int what = 0; what < 3; ++what)
            shown += edit.bit(PermissionsEdit::mask(who, what)) ? QLatin1Char("rwx"[what])
                                                                : QLatin1Char('-');
    }
    return shown;
}

// The quotes tell a present but empty string, shown as "", from no value, shown as none, and they
// make leftover blanks visible in a failed comparison.
QString optional(const std::optional<QString> &text)
{
    return text ? QLatin1Char('"') + *text + QLatin1Char('"') : QStringLiteral("none");
}

// The mode is printed in base 8, so 0644 reads 644 and not 420. Passing all four strings to a
// single arg() call fills the markers in one pass, so a "%1" inside an owner's name would not be
// replaced in its turn.
QString described(const PermissionsChange &change)
{
    return QStringLiteral("mode %1, owner %2, group %3, inside %4")
        .arg(change.mode ? QString::number(*change.mode, 8) : QStringLiteral("none"),
             optional(change.owner), optional(change.group),
             change.inside ? QStringLiteral("yes") : QStringLiteral("no"));
}

} // namespace

// The permissions sheet's state without a window: the checkboxes and the octal field kept in
// step, the owner and group prefilled, and what Apply sends.
class TestPermissionsEdit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows run owner, group, everyone and columns read, write, execute, which is 0400 shifted
    // right by 3 * who + what: group execute is 0400 >> 5, or 010. The helper ticked() and the
    // checkbox cases name their bits through this mapping.
    void masks()
    {
        const int expected[3][3] = {{0400, 0200, 0100}, {040, 020, 010}, {04, 02, 01}};
        for (int who = 0; who < 3; ++who) {
            for (int what = 0; what < 3; ++what)
                QCOMPARE(PermissionsEdit::mask(who, what), expected[who][what]);
        }
    }

    // The sheet starts at the first item's mode, an unreadable one counting as 644.
    void start_data()
    {
        // Column names and types must match the QFETCH lines of the slot below. A plain string
        // literal streamed into a row is stored as a QString, which is why the text columns have
        // that type.
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("boxes");
        QTest::addColumn<QString>("number");
        QTest::newRow("rwxr-x---") << QStringList{"-rwxr-x--- alice staff"} << "rwx r-x ---"
                                   << "750";
        // A lowercase "s" or "t" stands for the special bit and execute together: 04000 + 01000 +
        // 0755 = 05755, with both execute boxes ticked.
        QTest::newRow("setuid and sticky") << QStringList{"drwsr-xr-t alice staff"} << "rwx r-x r-x"
                                           << "5755";
        // The capital "S" means setgid without execute, so 02000 + 0644 = 02644 and the group's
        // execute box stays empty.
        QTest::newRow("setgid without execute")
            << QStringList{"-rw-r-Sr-- alice staff"} << "rw- r-- r--"
            << "2644";
        // The second item's 777 has no influence on the start value.
        QTest::newRow("the first item's")
            << QStringList{"-rw------- alice staff", "-rwxrwxrwx alice staff"} << "rw- --- ---"
            << "600";
        // One bad character spoils the whole mode: the readable "rw" at the front is not kept, and
        // the edit falls back to 644.
        QTest::newRow("unreadable") << QStringList{"-rwq?----- alice staff"} << "rw- r-- r--"
                                    << "644";
        QTest::newRow("nothing") << QStringList{"? alice staff"} << "rw- r-- r--"
                                 << "644";
        // Zero is a readable mode, so it must not be mistaken for a failed reading and replaced by
        // 644.
        QTest::newRow("no permissions") << QStringList{"---------- alice staff"} << "--- --- ---"
                                        << "0";
    }
    void start()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, boxes);
        QFETCH(QString, number);
        const PermissionsEdit edit(rows(items));
        QCOMPARE(ticked(edit), boxes);
        QCOMPARE(edit.octalText(), number);
        // Ties the constructor to modeOf(), so the start value and the reading of a single row
        // cannot drift apart, the fallback to 644 included.
        QCOMPARE(edit.value(), PermissionsEdit::modeOf(rows(items).first()));
        QVERIFY(!edit.inside());
    }

    void startsAtTheGivenValue()
    {
        // The second argument wins over the row's own 0644. The sticky bit in 01777 shows in the
        // number only, since no checkbox stands for it.
        const PermissionsEdit edit(rows({"-rw-r--r-- alice staff"}), 01777);
        QCOMPARE(edit.value(), 01777);
        QCOMPARE(edit.octalText(), QStringLiteral("1777"));
        QCOMPARE(ticked(edit), QStringLiteral("rwx rwx rwx"));
    }

    // Typing into the octal field: what reads as a mode becomes the value and ticks the
    // boxes; anything else stays as typed and changes nothing.
    void number_data()
    {
        // The integers are octal literals and the texts are what the field holds, so 0644 and
        // "644" are the same mode. The start value goes in as the constructor's second argument.
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("number");
        QTest::newRow("setuid") << 0644 << "4755" << 04755 << "4755";
        // 8 is not an octal digit, so the mode stays 0644 while the field goes on showing what was
        // typed.
        QTest::newRow("8") << 0644 << "8" << 0644 << "8";
        // Octal 10000 is 4096, one above the largest mode 07777, which is 4095. It reads as a
        // number but is out of range.
        QTest::newRow("10000") << 0644 << "10000" << 0644 << "10000";
        QTest::newRow("cleared") << 0644 << "" << 0644 << "";
        // The value changes from 0644 to 0755, so the field is rewritten in its plain form and
        // loses the leading zero.
        QTest::newRow("leading zero") << 0644 << "0755" << 0755 << "755";
        // Here the typed text reads as the value already held. Nothing changes, so the text is
        // left alone, zero and all, unlike in the row above.
        QTest::newRow("leading zero, same value") << 0644 << "0644" << 0644 << "0644";
        QTest::newRow("plus sign") << 0644 << "+700" << 0700 << "700";
        // A sign is accepted as long as the result lies between 0 and 07777, so "-0" is zero while
        // "-1" below is refused.
        QTest::newRow("minus zero") << 0644 << "-0" << 0 << "0";
        QTest::newRow("negative") << 0644 << "-1" << 0644 << "-1";
        QTest::newRow("sign alone") << 0644 << "-" << 0644 << "-";
        QTest::newRow("two signs") << 0644 << "+-7" << 0644 << "+-7";
        QTest::newRow("every bit") << 0644 << "7777" << 07777 << "7777";
        QTest::newRow("zero") << 0644 << "0" << 0 << "0";
        QTest::newRow("blank around") << 0644 << " 755" << 0644 << " 755";
        QTest::newRow("letters") << 0644 << "75a" << 0644 << "75a";
        QTest::newRow("hexadecimal prefix") << 0644 << "0x1ed" << 0644 << "0x1ed";
        // More digits than an integer can hold must be refused, not wrapped round to some value
        // that happens to fit.
        QTest::newRow("huge") << 0644 << "7777777777777777777777777" << 0644
                              << "7777777777777777777777777";
        // The number overflows before its last character, a 9, is reached. Both faults in one text
        // must still end in a plain refusal.
        QTest::newRow("huge with a bad digit at the end")
            << 0644 << "77777777777777777779" << 0644 << "77777777777777777779";
        // These are the full-width forms of 7, 5 and 5. Unicode classes them as digits, but only
        // the ASCII ones are read as a mode.
        QTest::newRow("other digits") << 0644 << QStringLiteral("\uff17\uff15\uff15") << 0644
                                      << QStringLiteral("\uff17\uff15\uff15");
    }
    void number()
    {
        QFETCH(int, start);
        QFETCH(QString, typed);
        QFETCH(int, value);
        QFETCH(QString, number);
        PermissionsEdit edit(rows({"-rw-r--r-- alice staff"}), start);
        edit.setNumber(typed);
        QCOMPARE(edit.value(), value);
        QCOMPARE(edit.octalText(), number);
    }

    void typedSetuidTicksTheBoxes()
    {
        // With no start value given, the edit begins at the row's own 0644.
        PermissionsEdit edit(rows({"-rw-r--r-- alice staff"}));
        edit.setNumber(QStringLiteral("4755"));
        QCOMPARE(ticked(edit), QStringLiteral("rwx r-x r-x"));
        // 07000 picks out the three special bits, so this shows setuid set and both setgid and
        // sticky clear, which the boxes cannot show.
        QCOMPARE(edit.value() & 07000, 04000);
    }

    // A checkbox sets or clears its bit only, and the field shows the new value.
    void boxes_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("who");
        QTest::addColumn<int>("what");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("number");
        // Everyone's write bit is 02, so 0644 becomes 0646.
        QTest::newRow("everyone write on 644") << 0644 << 2 << 1 << true << "646";
        QTest::newRow("owner read off") << 0644 << 0 << 0 << false << "244";
        // Clearing the owner's execute bit takes 0100 from 04755 and leaves 04655. The special
        // bits have no box and must survive a change to one.
        QTest::newRow("setuid stays") << 04755 << 0 << 2 << false << "4655";
        QTest::newRow("sticky stays") << 01777 << 2 << 2 << false << "1776";
        QTest::newRow("group execute on") << 0600 << 1 << 2 << true << "610";
        // The flag gives the state wanted and does not toggle: setting a bit that is already set
        // leaves 0644 as it was.
        QTest::newRow("ticked again") << 0644 << 0 << 1 << true << "644";
    }
    void boxes()
    {
        QFETCH(int, start);
        QFETCH(int, who);
        QFETCH(int, what);
        QFETCH(bool, on);
        QFETCH(QString, number);
        PermissionsEdit edit(rows({"-rw-r--r-- alice staff"}), start);
        edit.setBit(PermissionsEdit::mask(who, what), on);
        QCOMPARE(edit.bit(PermissionsEdit::mask(who, what)), on);
        QCOMPARE(edit.octalText(), number);
        // Reading the expected text in base 8 checks that the number and the field still agree
        // after the change.
        QCOMPARE(edit.value(), number.toInt(nullptr, 8));
    }

    // A field left as typed keeps its text until a checkbox changes the value.
    void checkboxRewritesTypedText()
    {
        PermissionsEdit edit(rows({"-rw-r--r-- alice staff"}));
        // The number is out of range, so the value beneath stays 0644, and the checkbox works on
        // that: 0644 with 02 added is 0646, which then replaces the typed text.
        edit.setNumber(QStringLiteral("10000"));
        QCOMPARE(edit.octalText(), QStringLiteral("10000"));
        edit.setBit(PermissionsEdit::mask(2, 1), true);
        QCOMPARE(edit.octalText(), QStringLiteral("646"));
    }

    // The cases for changed(), which trims the text and returns it only if something is left and
    // it differs from the reference.
    void changed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("result");
        QTest::newRow("new name") << "carol"
                                  << "alice"
                                  << "\"carol\"";
        QTest::newRow("blanks around") << " \tcarol  "
                                       << "alice"
                                       << "\"carol\"";
        QTest::newRow("blanks inside stay") << "carol smith"
                                            << ""
                                            << "\"carol smith\"";
        QTest::newRow("the reference again") << "alice"
                                             << "alice"
                                             << "none";
        QTest::newRow("the reference with blanks") << "  alice\t"
                                                   << "alice"
                                                   << "none";
        // The reference is empty too, as it is for items with different owners, so nothing but
        // blanks still counts as nothing typed.
        QTest::newRow("only spaces") << "   "
                                     << ""
                                     << "none";
        // An emptied field means "leave it as it is", even where there was a name before.
        QTest::newRow("empty") << ""
                               << "alice"
                               << "none";
        QTest::newRow("case counts") << "Alice"
                                     << "alice"
                                     << "\"Alice\"";
        // Only spaces and tabs are trimmed. The line break in front stays while the space at the
        // end goes, so a general whitespace trim would fail here.
        QTest::newRow("line breaks stay") << "\ncarol "
                                          << ""
                                          << "\"\ncarol\"";
        QTest::newRow("a number") << " 1001"
                                  << "alice"
                                  << "\"1001\"";
    }
    void changed()
    {
        QFETCH(QString, text);
        QFETCH(QString, reference);
        QFETCH(QString, result);
        QCOMPARE(optional(PermissionsEdit::changed(text, reference)), result);
    }

    // The owner and group fields start at the items' common owner and group, else empty.
    void prefill_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("group");
        QTest::newRow("one item") << QStringList{"-rw-r--r-- alice staff"} << "alice"
                                  << "staff";
        // A folder counts like any other item when the common owner and group are worked out.
        QTest::newRow("same owner and group")
            << QStringList{"-rw-r--r-- alice staff", "drwxr-xr-x alice staff"} << "alice"
            << "staff";
        // Owner and group are judged separately: alice and bob empty the owner field but leave the
        // shared "staff" in the group field.
        QTest::newRow("different owners")
            << QStringList{"-rw-r--r-- alice staff", "-rw-r--r-- bob staff"} << ""
            << "staff";
        // The first and last items agree and only the middle one differs, so comparing just the
        // ends of the list would miss it.
        QTest::newRow("different groups")
            << QStringList{"-rw-r--r-- alice staff", "-rw-r--r-- alice wheel",
                           "-rw-r--r-- alice staff"}
            << "alice"
            << "";
    }
    void prefill()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, owner);
        QFETCH(QString, group);
        const PermissionsEdit edit(rows(items));
        QCOMPARE(edit.owner(), owner);
        QCOMPARE(edit.group(), group);
    }

    void hasFolder_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("folder");
        QTest::newRow("only files")
            << QStringList{"-rw-r--r-- alice staff", "-rwxr-xr-x alice staff"} << false;
        // A link does not count as a folder, so a selection holding only links has no "inside".
        QTest::newRow("a link") << QStringList{"lrwxrwxrwx alice staff"} << false;
        QTest::newRow("a folder among files")
            << QStringList{"-rw-r--r-- alice staff", "drwxr-xr-x alice staff"} << true;
    }
    void hasFolder()
    {
        QFETCH(QStringList, items);
        QFETCH(bool, folder);
        QCOMPARE(PermissionsEdit(rows(items)).hasFolder(), folder);
    }

    // What Apply sends, from the fields as they stand when it is pressed (the owner and group
    // fields hold what they were prefilled with unless typed over; an empty number leaves the
    // field untouched).
    void apply_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<QString>("sent");

        // The lists differ in one respect at a time, except the last: "mixed" holds modes 644 and
        // 700, "owners" shares one mode, and "withFolder" mixes 644 with 755 and has a folder to
        // go inside.
        const QStringList same{"-rw-r--r-- alice staff", "-rw-r--r-- alice staff"};
        const QStringList mixed{"-rw-r--r-- alice staff", "-rwx------ alice staff"};
        const QStringList owners{"-rw-r--r-- alice staff", "-rw-r--r-- bob staff"};
        const QStringList withFolder{"-rw-r--r-- alice staff", "drwxr-xr-x alice staff"};

        QTest::newRow("nothing changed, one item")
            << QStringList{"-rw-r--r-- alice staff"} << ""
            << "alice"
            << "staff" << false << "mode none, owner none, group none, inside no";
        QTest::newRow("nothing changed, same modes")
            << same << ""
            << "alice"
            << "staff" << false << "mode none, owner none, group none, inside no";
        QTest::newRow("new mode") << same << "646"
                                  << "alice"
                                  << "staff" << false
                                  << "mode 646, owner none, group none, inside no";
        QTest::newRow("the same mode typed again")
            << same << "0644"
            << "alice"
            << "staff" << false << "mode none, owner none, group none, inside no";
        // Pressing Apply with nothing typed still does something when the modes differ: the shown
        // 644 goes to all the items.
        QTest::newRow("different modes, nothing typed: every item gets the shown mode")
            << mixed << ""
            << "alice"
            << "staff" << false << "mode 644, owner none, group none, inside no";
        // Once an owner is typed, the shown mode is no longer taken as a wish, so the items keep
        // their different modes.
        QTest::newRow("different modes, only an owner typed")
            << mixed << ""
            << "carol"
            << "staff" << false << "mode none, owner \"carol\", group none, inside no";
        QTest::newRow("different modes, only a group typed")
            << mixed << ""
            << "alice"
            << "wheel" << false << "mode none, owner none, group \"wheel\", inside no";
        QTest::newRow("different modes, owner and a new mode")
            << mixed << "600"
            << "carol"
            << "staff" << false << "mode 600, owner \"carol\", group none, inside no";
        QTest::newRow("different owners, nothing typed")
            << owners << ""
            << ""
            << "staff" << false << "mode none, owner none, group none, inside no";
        QTest::newRow("different owners, a new one typed")
            << owners << ""
            << "carol"
            << "staff" << false << "mode none, owner \"carol\", group none, inside no";
        // With different owners the common owner is empty, so "bob" counts as new although one of
        // the items already has it.
        QTest::newRow("different owners, one of them typed")
            << owners << ""
            << "bob"
            << "staff" << false << "mode none, owner \"bob\", group none, inside no";
        QTest::newRow("common owner typed again")
            << same << ""
            << "alice"
            << "staff" << false << "mode none, owner none, group none, inside no";
        QTest::newRow("common owner typed again with blanks")
            << same << ""
            << " alice\t"
            << "staff" << false << "mode none, owner none, group none, inside no";
        QTest::newRow("only spaces")
            << same << ""
            << "   "
            << "\t" << false << "mode none, owner none, group none, inside no";
        QTest::newRow("blanks around a new name")
            << same << ""
            << "  carol "
            << "\twheel\t" << false << "mode none, owner \"carol\", group \"wheel\", inside no";
        QTest::newRow("cleared owner field")
            << same << ""
            << ""
            << "staff" << false << "mode none, owner none, group none, inside no";
        QTest::newRow("inside sends the mode")
            << withFolder << ""
            << "alice"
            << "staff" << true << "mode 644, owner none, group none, inside yes";
        // These modes differ and an owner is typed, which alone would hold the mode back. Going
        // inside sends it all the same.
        QTest::newRow("inside with an owner")
            << withFolder << ""
            << "carol"
            << "staff" << true << "mode 644, owner \"carol\", group none, inside yes";
        // Asking for "inside" has no effect without a folder among the items, and it does not
        // force the mode out either.
        QTest::newRow("only files: never inside")
            << same << ""
            << "alice"
            << "staff" << true << "mode none, owner none, group none, inside no";
        // Modes are compared as they are counted, not as written: the unreadable one stands for
        // 644 and so matches the second item.
        QTest::newRow("unreadable first mode counts as 644")
            << QStringList{"-rw-r--r-?? alice staff", "-rw-r--r-- alice staff"} << ""
            << "alice"
            << "staff" << false << "mode none, owner none, group none, inside no";
        QTest::newRow("unreadable first mode, 644 typed")
            << QStringList{"?????????? alice staff"} << "644"
            << "alice"
            << "staff" << false << "mode none, owner none, group none, inside no";
        QTest::newRow("setuid typed")
            << same << "4755"
            << "alice"
            << "staff" << false << "mode 4755, owner none, group none, inside no";
        QTest::newRow("unreadable text typed")
            << same << "10000"
            << "alice"
            << "staff" << false << "mode none, owner none, group none, inside no";
    }
    void apply()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, number);
        QFETCH(QString, owner);
        QFETCH(QString, group);
        QFETCH(bool, inside);
        QFETCH(QString, sent);
        PermissionsEdit edit(rows(items));
        if (!number.isEmpty())
            edit.setNumber(number);
        // Both setters run in each case, even with the prefilled name, so setting a field to what
        // it already holds must not count as a change.
        edit.setOwner(owner);
        edit.setGroup(group);
        edit.setInside(inside);
        QCOMPARE(described(edit.apply()), sent);
    }

    // Apply says only what would change: the edit stays as it was, and says it again.
    void applyChangesNothing()
    {
        // Owners and modes both differ here, so a mode would be sent if the owner were not typed.
        // The blanks in " carol " are trimmed for the change but must remain in the field.
        PermissionsEdit edit(rows({"-rw-r--r-- alice staff", "-rwx------ bob staff"}));
        edit.setOwner(QStringLiteral(" carol "));
        const PermissionsChange first = edit.apply();
        QCOMPARE(edit.apply(), first);
        QCOMPARE(edit.owner(), QStringLiteral(" carol "));
        QCOMPARE(edit.value(), 0644);
    }
};

// The guiless main creates only a QCoreApplication, which is enough while no widget is used. The
// .moc include after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPermissionsEdit)
#include "tst_permissionsedit.moc"
