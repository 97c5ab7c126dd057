/*
 * Drives the real PermissionsSheet with mouse clicks and key presses over a shown parent window.
 * open() builds the window and the sheet, act() replays small text steps, and the slots compare
 * what the sheet shows with what its applied() signal carried. A sheet ends once, either accepted
 * with one signal sent or rejected with none, and then deletes itself, so it is held by a QPointer
 * and the slots wait for that to become null. Signal spies have to be in place before the first
 * step, or an early signal would go unseen.
 */
#include "panel/ui/PermissionsSheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

// Lets a QVariant carry the change, which sent() relies on to get it back out of a spy. The macro
// has to stand outside any namespace and before the first such use.
Q_DECLARE_METATYPE(PermissionsChange)

namespace {

// A row from "mode owner group name": a mode starting with "d" is a folder.
RemoteFile row(const QString &line)
{
    const QStringList parts = line.split(QLatin1Char(' '));
    RemoteFile item;
    item.mode = parts.value(0);
    item.owner = parts.value(1);
    item.group = parts.value(2);
    // Everything after the group is the name, joined again with the spaces it was split at, so
    // names with spaces survive. A line break is no separator and stays within the name.
    item.name = parts.mid(3).join(QLatin1Char(' '));
    // Only folders matter to the sheet's "inside" part, so whatever does not start with "d" is
    // taken as a file.
    item.kind =
        item.mode.startsWith(QLatin1Char('d')) ? RemoteFile::Kind::Folder : RemoteFile::Kind::File;
    return item;
}

QList<RemoteFile> rows(const QStringList &lines)
{
    QList<RemoteFile> items;
    for (const QString &line : lines)
        items.append(row(line));
    return items;
}

// The quotes show stray blanks and tell an empty text from no value at all.
QString optional(const std::optional<QString> &text)
{
    return text ? QLatin1Char('"') + *text + QLatin1Char('"') : QStringLiteral("none");
}

// Writes the mode in octal, as the number field does, so 0664 appears as 664 in the expected
// texts.
QString described(const PermissionsChange &change)
{
    return QStringLiteral("mode %1, owner %2, group %3, inside %4")
        .arg(change.mode ? QString::number(*change.mode, 8) : QStringLiteral("none"),
             optional(change.owner), optional(change.group),
             change.inside ? QStringLiteral("yes") : QStringLiteral("no"));
}

// What each of the sheet's signals sent.
QStringList sent(const QSignalSpy &spy)
{
    // A spy keeps one argument list per emission, and the change is the first argument. Comparing
    // the whole list with a single expected text therefore checks the number of signals as well as
    // their content.
    QStringList all;
    for (const QList<QVariant> &signal : spy)
        all.append(described(signal.first().value<PermissionsChange>()));
    return all;
}

} // namespace

// The permissions sheet as a user meets it: opened over a window, clicked and typed into.
class TestPermissionsSheet : public QObject {
    Q_OBJECT

    struct Scene {
        // The window owns the sheet as its child, so the scene must not delete the sheet itself.
        // The QPointer turns null when the sheet goes, whether it closed on its own or went with
        // the window at the end of the slot.
        std::unique_ptr<QWidget> window;
        QPointer<PermissionsSheet> sheet;
    };

    // Returns a result instead of using QVERIFY, which leaves its function with a bare return and
    // so fits only void ones. Callers wrap the call in QVERIFY and stop there on false.
    static bool open(Scene &scene, const QStringList &items)
    {
        scene.window = std::make_unique<QWidget>();
        scene.window->resize(600, 400);
        scene.window->show();
        // The parent has to be on screen first, since the sheet is opened over it as a
        // window-modal dialog.
        if (!QTest::qWaitForWindowExposed(scene.window.get()))
            return false;
        scene.sheet = PermissionsSheet::present(rows(items), scene.window.get());
        // Keyboard focus belongs to the active window only. Without this,
        // QApplication::focusWidget() could be null when applies() looks for the field to press
        // Return in.
        QApplication::setActiveWindow(scene.sheet);
        return QTest::qWaitForWindowExposed(scene.sheet);
    }

    // The nine checkboxes, row by row, as "rwx" triplets with "-" for an empty box.
    static QString ticked(const PermissionsSheet &sheet)
    {
        // Reads the widgets themselves, so this shows whether a typed number really reached the
        // checkboxes. Special bits have no box: 4755 gives "rwx r-x r-x".
        QString shown;
        for (int who = 0; who < 3; ++who) {
            if (who > 0)
                shown += QLatin1Char(' ');
            for (int what = 0; what < 3; ++what)
                shown +=
                    sheet.box(who, what)->isChecked() ? QLatin1Char("rwx"[what]) : QLatin1Char('-');
        }
        return shown;
    }

    // Carries out one step: "box W C" clicks a checkbox; "type F TEXT" selects all of field
    // F (number, owner or group) and types TEXT, key by key (nothing: erases it); "paste F
    // TEXT" puts TEXT in at once; "inside" clicks "Also for everything inside".
    static void act(PermissionsSheet &sheet, const QString &step)
    {
        // The step is cut at single spaces: in "box 2 1" section 0 is the verb, section 1 the row
        // (everyone) and section 2 the column (write).
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        if (verb == QLatin1String("box")) {
            QCheckBox *box = sheet.box(step.section(QLatin1Char(' '), 1, 1).toInt(),
                                       step.section(QLatin1Char(' '), 2, 2).toInt());
            QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
            return;
        }
        if (verb == QLatin1String("inside")) {
            QCheckBox *box = sheet.insideBox();
            // A checkbox reacts only on its square and label, so the middle of a wide one may be
            // empty space. Half its height in from the left edge lands on the square.
            QTest::mouseClick(box, Qt::LeftButton, {},
                              QPoint(box->height() / 2, box->height() / 2));
            return;
        }
        const QString which = step.section(QLatin1Char(' '), 1, 1);
        // Without an end, section() returns everything from there on, inner and trailing blanks
        // included: "type owner   carol " leaves "  carol ". A step ending right after the field's
        // name and one space leaves nothing, which means erase.
        const QString text = step.section(QLatin1Char(' '), 2);
        // Any word other than "number" or "owner" selects the group field, so a misspelt step
        // would type there without complaint.
        QLineEdit *field = which == QLatin1String("number")  ? sheet.numberField()
                           : which == QLatin1String("owner") ? sheet.ownerField()
                                                             : sheet.groupField();
        // The focus stays in this field after the step, and the "return" cases later press the key
        // wherever it is. Selecting all makes the new text replace the old.
        field->setFocus();
        field->selectAll();
        if (verb == QLatin1String("paste")) {
            // The text arrives as one change, with no shorter text in between for the sheet to
            // react to, and a tab goes in as a character and not as the key that moves the focus.
            field->insert(text);
        } else if (text.isEmpty()) {
            // Typing an empty string sends no key at all, so the selected text has to be deleted
            // by one.
            QTest::keyClick(field, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(field, text);
        }
    }

private Q_SLOTS:
    // Runs before each slot and each data row. The type must be registered before a spy is made
    // for applied(), and doing it again does no harm.
    void init() { qRegisterMetaType<PermissionsChange>(); }

    // The sheet's parts as the items make them.
    void shows_data()
    {
        // The last column says whether the "inside" checkbox and its note should exist at all, not
        // whether the box is ticked.
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("boxes");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("inside");

        QTest::newRow("one file") << QStringList{"-rwxr-x--- alice staff run.sh"}
                                  << "Permissions of “run.sh”"
                                  << "rwx r-x ---"
                                  << "750"
                                  << "alice"
                                  << "staff" << false;
        // The "s" adds 04000 to 0755. The number shows it as 4755, while the boxes look the same
        // as for 755.
        QTest::newRow("setuid") << QStringList{"-rwsr-xr-x root root su"} << "Permissions of “su”"
                                << "rwx r-x r-x"
                                << "4755"
                                << "root"
                                << "root" << false;
        // Mode and number come from the first item, a, and not from the folder b with its 750. The
        // owners differ, so that field is empty, while the shared group is filled in.
        QTest::newRow("different owners, one folder")
            << QStringList{"-rw-r--r-- alice staff a", "drwxr-x--- bob staff b"}
            << "Permissions of 2 items"
            << "rw- r-- r--"
            << "644"
            << ""
            << "staff" << true;
        // The tags must appear as typed, and the line break is dropped without a space in its
        // place, so the title stays on one line.
        QTest::newRow("markup and a line break in the name")
            << QStringList{"-rw-r--r-- alice staff <b>&x</b>\nnext"}
            << "Permissions of “<b>&x</b>next”"
            << "rw- r-- r--"
            << "644"
            << "alice"
            << "staff" << false;
        // The first mode cannot be read and counts as 644. The second item's 600 does not step in
        // for it.
        QTest::newRow("unreadable mode")
            << QStringList{"?????????? alice staff odd", "-rw------- alice staff b"}
            << "Permissions of 2 items"
            << "rw- r-- r--"
            << "644"
            << "alice"
            << "staff" << false;
    }
    void shows()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, title);
        QFETCH(QString, boxes);
        QFETCH(QString, number);
        QFETCH(QString, owner);
        QFETCH(QString, group);
        QFETCH(bool, inside);
        Scene scene;
        QVERIFY(open(scene, items));
        PermissionsSheet &sheet = *scene.sheet;

        QCOMPARE(sheet.windowModality(), Qt::WindowModal);
        QCOMPARE(sheet.parentWidget(), scene.window.get());
        QCOMPARE(sheet.width(), PermissionsSheet::Width);
        QCOMPARE(sheet.layout()->contentsMargins(), QMargins(20, 20, 20, 20));
        QCOMPARE(sheet.layout()->spacing(), 16);

        QCOMPARE(sheet.titleLabel()->text(), title);
        // Plain text keeps a file name such as "<b>&x</b>" from being rendered as rich text, which
        // a label would otherwise try by itself.
        QCOMPARE(sheet.titleLabel()->textFormat(), Qt::PlainText);
        QVERIFY(sheet.titleLabel()->font().bold());
        QCOMPARE(ticked(sheet), boxes);
        QCOMPARE(sheet.numberField()->text(), number);
        QCOMPARE(sheet.numberField()->font().family(),
                 QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        QCOMPARE(sheet.numberField()->width(), 70);
        QCOMPARE(sheet.ownerField()->text(), owner);
        QCOMPARE(sheet.groupField()->text(), group);
        for (QLineEdit *field : {sheet.ownerField(), sheet.groupField()}) {
            QCOMPARE(field->placeholderText(), QStringLiteral("Unchanged"));
            QCOMPARE(field->width(), 160);
        }
        // insideBox() returns null when no folder is among the items, so the checks on the box and
        // its note may run only in the branch below.
        QCOMPARE(sheet.insideBox() != nullptr, inside);
        const auto *note = sheet.findChild<QLabel *>(QStringLiteral("insideNote"));
        QCOMPARE(note != nullptr, inside);
        if (inside) {
            QVERIFY(sheet.insideBox()->isVisible());
            QCOMPARE(sheet.insideBox()->text(), QStringLiteral("Also for everything inside"));
            QVERIFY(!sheet.insideBox()->isChecked());
            QCOMPARE(note->text(),
                     QStringLiteral("Folders inside can also be opened by whoever may read them."));
            QVERIFY(note->isVisible());
        }

        // The grid: row titles beside the boxes, column titles above them only.
        QStringList labels;
        for (const QLabel *label : sheet.findChildren<QLabel *>())
            labels.append(label->text());
        for (const char *text :
             {"Owner", "Group", "Everyone", "Read", "Write", "Execute", "As a number"})
            QVERIFY2(labels.contains(QLatin1String(text)), text);
        // The column titles stand once above all three rows, so a second "Read" would mean they
        // are repeated beside the boxes.
        QCOMPARE(labels.count(QStringLiteral("Read")), 1);
        QCOMPARE(sheet.cancelButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(sheet.applyButton()->text(), QStringLiteral("Apply"));
        // The default button is the one Return presses, and the "return" cases in applies() depend
        // on it being Apply.
        QVERIFY(sheet.applyButton()->isDefault());
        QVERIFY(!sheet.cancelButton()->isDefault());

        // Everything lies inside the sheet.
        for (const QWidget *child : sheet.findChildren<QWidget *>()) {
            // Hidden children have no meaningful place in the layout, so only visible ones are
            // measured.
            if (!child->isVisible())
                continue;
            // A child's position is relative to its own parent. Mapping its corner to the sheet
            // makes nested widgets comparable with the sheet's own rectangle.
            const QRect place(child->mapTo(&sheet, QPoint()), child->size());
            QVERIFY2(sheet.rect().contains(place), qPrintable(child->objectName()));
        }
    }

    // A name too long for the title is cut in its middle, within the sheet's margins.
    void longNameIsCut()
    {
        // Two hundred wide letters cannot fit, while the distinct start and end show which part
        // was cut away.
        const QString name = QStringLiteral("start-") + QString(200, QLatin1Char('m')) +
                             QStringLiteral("-end.tar.gz");
        Scene scene;
        QVERIFY(open(scene, {QStringLiteral("-rw-r--r-- alice staff ") + name}));
        const QString text = scene.sheet->titleLabel()->text();
        QVERIFY2(text.startsWith(QStringLiteral("Permissions of “start-")), qPrintable(text));
        // The extension and the closing quote must survive, so the name alone is shortened before
        // it goes into the title, not the finished sentence.
        QVERIFY2(text.endsWith(QStringLiteral("-end.tar.gz”")), qPrintable(text));
        QVERIFY(text.contains(QChar(0x2026)));
        // 40 is the left and right margin of 20 each, which leaves the label's room inside the
        // sheet.
        QVERIFY(scene.sheet->titleLabel()->fontMetrics().horizontalAdvance(text) <=
                PermissionsSheet::Width - 40);
        // The window title keeps the full name, since only the label has to fit the sheet.
        QCOMPARE(scene.sheet->windowTitle(), QStringLiteral("Permissions of “%1”").arg(name));
    }

    // What the user does, what the sheet then shows, and what Apply (clicked, or Return in a
    // field) sends: once, and the sheet goes.
    void applies_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("boxes");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("sent");

        // The start modes are 644 for "file", 644 and 700 for "mixed", and 755 and 644 for
        // "folder". The last two lists differ in mode, which decides whether an untouched sheet
        // sends one.
        const QStringList file{"-rw-r--r-- alice staff notes.txt"};
        const QStringList mixed{"-rw-r--r-- alice staff a", "-rwx------ bob wheel b"};
        const QStringList folder{"drwxr-xr-x alice staff docs", "-rw-r--r-- alice staff a"};

        // Apply sends its signal even when there is nothing to change. The change it carries is
        // then empty.
        QTest::newRow("nothing changed") << file << QStringList{} << "click"
                                         << "rw- r-- r--"
                                         << "644"
                                         << "mode none, owner none, group none, inside no";
        QTest::newRow("Everyone write on 644") << file << QStringList{"box 2 1"} << "click"
                                               << "rw- r-- rw-"
                                               << "646"
                                               << "mode 646, owner none, group none, inside no";
        // The two clicks take 0644 to 0744 and back. What counts is the value at the end compared
        // with the start, not whether a box was touched.
        QTest::newRow("a box ticked and cleared again")
            << file << QStringList{"box 0 2", "box 0 2"} << "click"
            << "rw- r-- r--"
            << "644"
            << "mode none, owner none, group none, inside no";
        QTest::newRow("4755 typed") << file << QStringList{"type number 4755"} << "return"
                                    << "rwx r-x r-x"
                                    << "4755"
                                    << "mode 4755, owner none, group none, inside no";
        QTest::newRow("8 typed") << file << QStringList{"type number 8"} << "click"
                                 << "rw- r-- r--"
                                 << "8"
                                 << "mode none, owner none, group none, inside no";
        // Pasted and not typed, because key by key the field would pass through 1, 10, 100 and
        // 1000. Each of these is a mode and would change the value before the fifth digit made the
        // text unreadable.
        QTest::newRow("10000 pasted") << file << QStringList{"paste number 10000"} << "click"
                                      << "rw- r-- r--"
                                      << "10000"
                                      << "mode none, owner none, group none, inside no";
        QTest::newRow("field cleared") << file << QStringList{"type number "} << "return"
                                       << "rw- r-- r--"
                                       << ""
                                       << "mode none, owner none, group none, inside no";
        // The box works on the value still held, 0644, and adds the group's write bit: 0644 + 020
        // = 0664. The field drops the pasted text for the new number.
        QTest::newRow("a box after unreadable text")
            << file << QStringList{"paste number 10000", "box 1 1"} << "click"
            << "rw- rw- r--"
            << "664"
            << "mode 664, owner none, group none, inside no";
        // Nothing was touched, yet the mode is sent, because a 644 item and a 700 item are both to
        // end up with what the sheet shows. The differing owners stay as they are.
        QTest::newRow("different modes and owners, Apply alone sets the shown mode")
            << mixed << QStringList{} << "click"
            << "rw- r-- r--"
            << "644"
            << "mode 644, owner none, group none, inside no";
        QTest::newRow("different modes, only an owner typed, blanks around")
            << mixed << QStringList{"type owner   carol "} << "return"
            << "rw- r-- r--"
            << "644"
            << "mode none, owner \"carol\", group none, inside no";
        // Blanks do not count as an owner, so this behaves like an untouched sheet and sends 644,
        // unlike the row above where a real name holds the mode back.
        QTest::newRow("different modes, only spaces typed")
            << mixed << QStringList{"type owner    "} << "click"
            << "rw- r-- r--"
            << "644"
            << "mode 644, owner none, group none, inside no";
        // The names equal the prefilled ones, so nothing is sent. The second step leaves the focus
        // in the group field, where Return is then pressed.
        QTest::newRow("common owner and group typed again")
            << file << QStringList{"type owner alice", "type group staff"} << "return"
            << "rw- r-- r--"
            << "644"
            << "mode none, owner none, group none, inside no";
        QTest::newRow("a new group") << file << QStringList{"paste group \twheel"} << "return"
                                     << "rw- r-- r--"
                                     << "644"
                                     << "mode none, owner none, group \"wheel\", inside no";
        QTest::newRow("owner field emptied") << file << QStringList{"type owner "} << "click"
                                             << "rw- r-- r--"
                                             << "644"
                                             << "mode none, owner none, group none, inside no";
        QTest::newRow("inside") << folder << QStringList{"inside"} << "click"
                                << "rwx r-x r-x"
                                << "755"
                                << "mode 755, owner none, group none, inside yes";
        // The modes differ, but an owner is typed and "inside" is off, so the mode stays out of
        // the change.
        QTest::newRow("a folder and a file, only an owner typed")
            << folder << QStringList{"type owner carol"} << "return"
            << "rwx r-x r-x"
            << "755"
            << "mode none, owner \"carol\", group none, inside no";
    }
    void applies()
    {
        QFETCH(QStringList, items);
        QFETCH(QStringList, steps);
        QFETCH(QString, how);
        QFETCH(QString, boxes);
        QFETCH(QString, number);
        QFETCH(QString, sent);
        Scene scene;
        QVERIFY(open(scene, items));
        // Both spies are connected before the steps run, so the check that nothing was applied
        // covers the editing too.
        QSignalSpy applied(scene.sheet.data(), &PermissionsSheet::applied);
        QSignalSpy finished(scene.sheet.data(), &QDialog::finished);
        for (const QString &step : steps)
            act(*scene.sheet, step);
        QCOMPARE(ticked(*scene.sheet), boxes);
        QCOMPARE(scene.sheet->numberField()->text(), number);
        QVERIFY(applied.isEmpty());

        if (how == QLatin1String("click")) {
            QTest::mouseClick(scene.sheet->applyButton(), Qt::LeftButton);
        } else {
            // The key goes to whatever has the focus, as for a real user. The "return" rows all
            // contain a step that focuses a field, and the check below fails if the focus lies
            // outside the sheet.
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused && scene.sheet->isAncestorOf(focused));
            QTest::keyClick(focused, Qt::Key_Return);
        }
        // The local variable "sent" hides the helper of the same name, so the leading "::" is
        // needed to reach the function.
        QCOMPARE(::sent(applied), QStringList{sent});
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        // The sheet is deleted from the event loop and not during the click, so the macro keeps
        // processing events until the pointer is null or the wait runs out.
        QTRY_VERIFY(scene.sheet.isNull());
    }

    // Return on a checkbox applies too: it is the default button's key wherever the focus is.
    void returnOnACheckbox()
    {
        Scene scene;
        QVERIFY(open(scene, {QStringLiteral("-rw-r--r-- alice staff a")}));
        QSignalSpy applied(scene.sheet.data(), &PermissionsSheet::applied);
        QCheckBox *box = scene.sheet->box(1, 1);
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        // Whether a click gives a checkbox the focus depends on the platform, so it is set
        // outright before the key is pressed.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        // The click added the group's write bit, 020, to 0644, and the 664 shows that Return
        // applied the sheet instead of toggling the box again.
        QCOMPARE(::sent(applied),
                 QStringList{QStringLiteral("mode 664, owner none, group none, inside no")});
    }

    // Cancel, Escape and closing the window send nothing, whatever was changed.
    void sendsNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("Escape in a field") << "escape";
        QTest::newRow("closed") << "close";
    }
    void sendsNothing()
    {
        QFETCH(QString, how);
        Scene scene;
        // The folder is needed for the "inside" step below, since without one there is no such
        // checkbox to click.
        QVERIFY(open(scene, {QStringLiteral("drwxr-xr-x alice staff docs"),
                             QStringLiteral("-rw-r--r-- bob staff a")}));
        QSignalSpy applied(scene.sheet.data(), &PermissionsSheet::applied);
        QSignalSpy finished(scene.sheet.data(), &QDialog::finished);
        // These steps make a mode change (0755 to 0757), a deeper reach and a new owner, so a
        // change that slipped out on the way would not be an empty one.
        act(*scene.sheet, QStringLiteral("box 2 1"));
        act(*scene.sheet, QStringLiteral("inside"));
        act(*scene.sheet, QStringLiteral("type owner carol"));
        // The ways out differ in where they start: a button, a key pressed in a field that must
        // not swallow it, and the window's own closing. All three must end as a rejected dialog,
        // finished once.
        if (how == QLatin1String("cancel"))
            QTest::mouseClick(scene.sheet->cancelButton(), Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(scene.sheet->ownerField(), Qt::Key_Escape);
        else
            scene.sheet->close();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
        QTRY_VERIFY(scene.sheet.isNull());
        // Checked only after the sheet is gone, so a signal sent while it was closing would be
        // caught as well. The spy is a separate object and outlives the sheet.
        QVERIFY(applied.isEmpty());
    }
};

// Widgets need a QApplication, which this main creates, in contrast to the guiless one that
// suffices for plain state.
QTEST_MAIN(TestPermissionsSheet)
#include "tst_permissionssheet.moc"
