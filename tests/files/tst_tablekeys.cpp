/*
 * Drives a file table with real Qt events over a local folder and checks the signals it emits, the
 * folders its browser holds open and the selection it leaves. Tests build their own LocalTable
 * fixture and call make(), then open folders, select ids and send a key, mouse or context-menu
 * event to the table or its viewport. Table-driven tests pair a _data method, which lists rows of
 * inputs and expected strings, with a method of the same name that Qt Test runs once per row.
 * Expected strings join ids with a plus sign or a comma, depending on the test.
 */
#include "LocalTable.h"
#include "kit/ui/EditTarget.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>

// Lets the enum travel in a QVariant, which the "action" column of editMenu_data() and the
// matching QFETCH need.
Q_DECLARE_METATYPE(EditTarget::Action)

// The file table's keys, double-clicks and row menu over a real local folder, offscreen: which
// rows each concerns, and which keys the table takes and which it leaves to the tree view.
class TestTableKeys : public QObject {
    Q_OBJECT

    static QStringList split(const QString &ids)
    {
        // Splitting an empty string would give a list holding one empty string, so select() would
        // get a bogus id; "" has to mean no ids.
        return ids.isEmpty() ? QStringList() : ids.split(QLatin1Char(','));
    }

private Q_SLOTS:
    // accepted: "yes", "no" (passed on and left unused), or "" where the tree view's own
    // handling decides. effect: what the table asked for ("open:docs" is the folder opened at
    // the list). after: the selection then, "*" where the tree view's own handling decides.
    void keys_data()
    {
        // The values streamed into a row must follow this order and these types, since Qt Test
        // checks each value against its column.
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("accepted");
        QTest::addColumn<QString>("effect");
        QTest::addColumn<QString>("after");
        // Held as plain ints because the columns are int; streaming the Qt enums directly would be
        // a type mismatch. The rows below cast their keys with int() for the same reason.
        const int none = Qt::NoModifier;
        const int right = Qt::Key_Right;
        const int left = Qt::Key_Left;
        QTest::newRow("right on a file") << ""
                                         << "notes.txt" << right << none << "yes"
                                         << ""
                                         << "notes.txt";
        QTest::newRow("right on an open folder") << "docs"
                                                 << "docs" << right << none << "yes"
                                                 << ""
                                                 << "docs";
        QTest::newRow("right on a closed folder") << ""
                                                  << "docs" << right << none << "yes"
                                                  << "open:docs"
                                                  << "docs";
        QTest::newRow("right on a link to a folder") << ""
                                                     << "link" << right << none << "yes"
                                                     << "open:link"
                                                     << "link";
        QTest::newRow("right on a closed child folder") << "docs"
                                                        << "docs/sub" << right << none << "yes"
                                                        << "open:docs/sub"
                                                        << "docs/sub";
        // With "" for accepted, whether the event was used goes unchecked, yet the empty effect
        // and the listed selection still demand that no folder opens and both rows stay selected.
        QTest::newRow("right with two rows selected") << ""
                                                      << "docs,notes.txt" << right << none << ""
                                                      << ""
                                                      << "docs,notes.txt";
        QTest::newRow("left on an open folder") << "docs"
                                                << "docs" << left << none << "yes"
                                                << "close:docs"
                                                << "docs";
        QTest::newRow("left on a closed top row") << ""
                                                  << "notes.txt" << left << none << "yes"
                                                  << ""
                                                  << "notes.txt";
        // Left on a child moves the selection to its parent without closing it: docs ends up
        // selected, and the empty effect means no "close:docs" was seen.
        QTest::newRow("left on a child") << "docs"
                                         << "docs/inner.txt" << left << none << "yes"
                                         << ""
                                         << "docs";
        // A closed folder has nothing to close, so Left treats it like a file and steps up to
        // docs. Compare "left on an open folder", where the folder itself closes and keeps the
        // selection.
        QTest::newRow("left on a closed child folder") << "docs"
                                                       << "docs/sub" << left << none << "yes"
                                                       << ""
                                                       << "docs";
        QTest::newRow("left with nothing selected") << ""
                                                    << "" << left << none << ""
                                                    << ""
                                                    << "*";
        // An empty effect here means that go did not fire either; the recorder would have written
        // "back" or "forward".
        QTest::newRow("[ alone") << ""
                                 << "notes.txt" << int(Qt::Key_BracketLeft) << none << ""
                                 << ""
                                 << "*";
        QTest::newRow("] with ctrl")
            << ""
            << "notes.txt" << int(Qt::Key_BracketRight) << int(Qt::ControlModifier) << ""
            << ""
            << "*";
        QTest::newRow("return") << ""
                                << "docs,notes.txt" << int(Qt::Key_Return) << none << "yes"
                                << "primary:docs+notes.txt"
                                << "docs,notes.txt";
        // Qt marks keypad keys with KeypadModifier, so a check for no modifiers at all would miss
        // this Enter; it must act as Return does.
        QTest::newRow("keypad enter")
            << ""
            << "notes.txt" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "yes"
            << "primary:notes.txt"
            << "notes.txt";
        // Here "" for after is a real expectation, an empty selection, unlike "*", which skips the
        // check.
        QTest::newRow("return, nothing selected") << ""
                                                  << "" << int(Qt::Key_Return) << none << "no"
                                                  << ""
                                                  << "";
        QTest::newRow("copy") << ""
                              << "docs,notes.txt" << int(Qt::Key_C) << int(Qt::ControlModifier)
                              << "yes"
                              << "copy:docs+notes.txt"
                              << "docs,notes.txt";
        // A key press that reaches the table is used up even with nothing to copy, and no copyRows
        // follows. Whether a window's shortcut gets the key first is a separate matter, covered by
        // copyAndPasteBeforeWindowKeys().
        QTest::newRow("copy, nothing selected")
            << ""
            << "" << int(Qt::Key_C) << int(Qt::ControlModifier) << "yes"
            << ""
            << "";
        QTest::newRow("paste") << ""
                               << "notes.txt" << int(Qt::Key_V) << int(Qt::ControlModifier) << "yes"
                               << "paste"
                               << "notes.txt";
        QTest::newRow("paste, nothing selected")
            << ""
            << "" << int(Qt::Key_V) << int(Qt::ControlModifier) << "yes"
            << "paste"
            << "";
        QTest::newRow("delete") << ""
                                << "notes.txt" << int(Qt::Key_Delete) << none << "yes"
                                << "delete:notes.txt"
                                << "notes.txt";
        QTest::newRow("delete, nothing selected") << ""
                                                  << "" << int(Qt::Key_Delete) << none << "no"
                                                  << ""
                                                  << "";
        QTest::newRow("refresh") << ""
                                 << "notes.txt" << int(Qt::Key_F5) << none << "yes"
                                 << "refresh"
                                 << "notes.txt";
        QTest::newRow("refresh, nothing selected") << ""
                                                   << "" << int(Qt::Key_F5) << none << "yes"
                                                   << "refresh"
                                                   << "";
        // Shift+F5 must not refresh: the effect is empty although a row is selected and plain F5
        // would give "refresh".
        QTest::newRow("refresh with shift")
            << ""
            << "notes.txt" << int(Qt::Key_F5) << int(Qt::ShiftModifier) << ""
            << ""
            << "notes.txt";
        QTest::newRow("rename") << ""
                                << "notes.txt" << int(Qt::Key_F2) << none << "yes"
                                << "rename:notes.txt"
                                << "notes.txt";
        QTest::newRow("rename, nothing selected") << ""
                                                  << "" << int(Qt::Key_F2) << none << ""
                                                  << ""
                                                  << "";
    }
    // Turns one key press into a single string: the recorded signals in the order they came, then
    // the folders opened, then those closed. Comparing the whole string also catches a signal sent
    // twice or one nobody expected.
    void keys()
    {
        QFETCH(QString, opened);
        QFETCH(QString, selected);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, accepted);
        QFETCH(QString, effect);
        QFETCH(QString, after);
        LocalTable local;
        local.make();
        // A failed check inside a helper returns from the helper alone, so the test has to stop
        // itself here instead of going on with a half-built fixture.
        if (QTest::currentTestFailed())
            return;
        for (const QString &id : split(opened))
            local.open(id);
        local.select(split(selected));
        // Taken after the setup, so that folders opened for the row don't count as an effect of
        // the key.
        const QSet<QString> openedBefore = local.browser->opened();

        FileTable *table = local.table.get();
        QStringList effects;
        // Writes an effect as name, colon, ids, for example "copy:docs+notes.txt". It captures the
        // list by reference, so the connections below must not fire once this call has ended.
        auto record = [&effects](const QString &what, const QSet<QString> &ids) {
            effects.append(what + QLatin1Char(':') + LocalTable::joined(ids));
        };
        connect(table, &FileTable::primaryRows, table,
                [&](const QSet<QString> &ids) { record(QStringLiteral("primary"), ids); });
        connect(table, &FileTable::copyRows, table,
                [&](const QSet<QString> &ids) { record(QStringLiteral("copy"), ids); });
        connect(table, &FileTable::deleteRows, table,
                [&](const QSet<QString> &ids) { record(QStringLiteral("delete"), ids); });
        // No row expects "preview", so a key that triggers one fails its row. The same holds for
        // go below.
        connect(table, &FileTable::previewRows, table,
                [&](const QSet<QString> &ids) { record(QStringLiteral("preview"), ids); });
        connect(table, &FileTable::paste, table,
                [&effects] { effects.append(QStringLiteral("paste")); });
        connect(table, &FileTable::refresh, table,
                [&effects] { effects.append(QStringLiteral("refresh")); });
        connect(table, &FileTable::renameRows, table,
                [&](const QSet<QString> &ids) { record(QStringLiteral("rename"), ids); });
        connect(table, &FileTable::go, table, [&effects](bool back) {
            effects.append(back ? QStringLiteral("back") : QStringLiteral("forward"));
        });

        // Sent by hand as a bare KeyPress, so no shortcut handling comes first and the event can
        // be inspected afterwards. A new event counts as accepted until a handler ignores it, so
        // "no" proves that it was passed on.
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        QApplication::sendEvent(table, &press);

        // Opening and closing are read from the browser by comparing the two sets: with docs
        // closed before and open after, the difference is docs and the effect becomes "open:docs".
        const QSet<QString> openedAfter = local.browser->opened();
        for (const QString &id : openedAfter - openedBefore)
            effects.append(QStringLiteral("open:") + id);
        for (const QString &id : openedBefore - openedAfter)
            effects.append(QStringLiteral("close:") + id);
        QCOMPARE(effects.join(QLatin1Char(',')), effect);
        if (!accepted.isEmpty())
            QCOMPARE(press.isAccepted(), accepted == QStringLiteral("yes"));
        // The row's commas are turned into the plus signs of joined(), so "docs,notes.txt" is
        // compared as "docs+notes.txt". The comparison is exact, so a row must list its ids in the
        // order joined() gives them.
        if (after != QStringLiteral("*"))
            QCOMPARE(LocalTable::joined(table->selectedIds()), split(after).join(QLatin1Char('+')));
    }

    // A folder opened from the keyboard shows its rows in the tree, and closes there too.
    void arrowsOpenTheTree()
    {
        LocalTable local;
        local.make();
        if (QTest::currentTestFailed())
            return;
        local.select({QStringLiteral("docs")});
        const QModelIndex docs = local.model->indexOf(QStringLiteral("docs"));
        QTest::keyClick(local.table.get(), Qt::Key_Right);
        // The view may follow the browser only after events have run, so this polls instead of
        // checking once.
        QTRY_VERIFY(local.table->isExpanded(docs));
        // Expanded alone doesn't prove that children are there. The index is looked up again at
        // each try, because the child row may not exist at first, and its rectangle becomes valid
        // once the row is laid out.
        QTRY_VERIFY(local.table->visualRect(local.model->indexOf(QStringLiteral("docs/inner.txt")))
                        .isValid());
        QTest::keyClick(local.table.get(), Qt::Key_Left);
        QTRY_VERIFY(!local.table->isExpanded(docs));
        // Checks the browser as well as the view, since a folder collapsed on screen alone would
        // still be held open there.
        QVERIFY(!local.browser->opened().contains(QStringLiteral("docs")));
    }

    // Search results have nothing to open or leave: the arrows go on to the tree, and their
    // names, titled by place, are measured without compare marks.
    void searchResultsPassArrowsOn()
    {
        LocalTable local;
        local.make();
        if (QTest::currentTestFailed())
            return;
        // The name column is addressed by its header text in idealWidth(), so the title is read
        // from the model rather than written out here.
        const QString name =
            local.model->headerData(FileListModel::NameColumn, Qt::Horizontal).toString();
        // Must come before the results are set: it brings in the inner.txt row that is copied
        // next, and gives Left an open folder it could wrongly close.
        local.open(QStringLiteral("docs"));
        // Files are fetched while the model still shows the folder listing; they then serve as the
        // search results.
        QList<RemoteFile> results{
            local.model->file(local.model->indexOf(QStringLiteral("docs"))),
            local.model->file(local.model->indexOf(QStringLiteral("docs/inner.txt")))};
        local.model->setResults(results);
        QTRY_VERIFY(local.model->showsResults() && local.model->rowCount() == 2);
        const QModelIndex inner = local.model->indexOf(QStringLiteral("docs/inner.txt"));
        // Results form a flat list: inner.txt has no parent row although docs is a result too, and
        // its name shows the whole path.
        QCOMPARE(inner.parent(), QModelIndex());
        QCOMPARE(inner.data().toString(), QStringLiteral("docs/inner.txt"));
        // Measured before and after a mark is set on a row that is shown; equal widths mean the
        // mark adds no room to the column.
        const std::optional<int> plain = local.table->idealWidth(name);
        local.table->setMarks({{QStringLiteral("docs/inner.txt"), ListCompare::Mark::Newer}});
        QCOMPARE(local.table->idealWidth(name), plain);

        local.select({QStringLiteral("docs")});
        // Left would close the folder the browser has open, were these its rows.
        QTest::keyClick(local.table.get(), Qt::Key_Left);
        QTest::keyClick(local.table.get(), Qt::Key_Right);
        // Checks both keys at once: Left did not close docs in the browser, and Right did not
        // expand its result row.
        QVERIFY(local.browser->opened().contains(QStringLiteral("docs")));
        QVERIFY(!local.table->isExpanded(local.model->indexOf(QStringLiteral("docs"))));
    }

    // Copy and Paste belong to the focused table even when its window has items with the same
    // keys; Copy with nothing to copy is left to the window.
    void copyAndPasteBeforeWindowKeys_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("taker");
        QTest::newRow("copy") << "notes.txt" << int(Qt::Key_C) << "table";
        // The key goes to the window's Copy item when the table has no rows to copy, while Paste
        // below stays with the table without a selection.
        QTest::newRow("copy, nothing selected") << "" << int(Qt::Key_C) << "window";
        QTest::newRow("paste") << "" << int(Qt::Key_V) << "table";
    }
    // Decides who took the key by counting signals from both sides: the table's copyRows and paste
    // against the triggered signals of two actions with the same shortcuts.
    void copyAndPasteBeforeWindowKeys()
    {
        QFETCH(QString, selected);
        QFETCH(int, key);
        QFETCH(QString, taker);
        LocalTable local;
        local.make();
        if (QTest::currentTestFailed())
            return;
        // The table is its own window here.
        QAction copy(QStringLiteral("Copy"));
        copy.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
        QAction paste(QStringLiteral("Paste"));
        paste.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
        local.table->addActions({&copy, &paste});
        // A shortcut with the default window context works in the active window alone, so without
        // this wait the actions could never compete for the key.
        local.table->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(local.table.get()));
        local.select(split(selected));

        QSignalSpy windowCopy(&copy, &QAction::triggered);
        QSignalSpy windowPaste(&paste, &QAction::triggered);
        QSignalSpy tableCopy(local.table.get(), &FileTable::copyRows);
        QSignalSpy tablePaste(local.table.get(), &FileTable::paste);
        // keyClick offers the key as a shortcut override first, which the bare event in keys()
        // skips; that step is where the table can claim the key ahead of the actions.
        QTest::keyClick(local.table.get(), Qt::Key(key), Qt::ControlModifier);
        const qsizetype byTable = tableCopy.size() + tablePaste.size();
        const qsizetype byWindow = windowCopy.size() + windowPaste.size();
        // Exactly one signal in total rules out both a key handled twice and a key lost. The next
        // line can then tell the taker from byTable alone: for Copy without a selection it is 0,
        // byWindow is 1, and the result is "window".
        QCOMPARE(byTable + byWindow, 1);
        QCOMPARE(byTable == 1 ? QStringLiteral("table") : QStringLiteral("window"), taker);
        // The actions are locals declared after the fixture, so they are destroyed before the
        // table; they are taken off it first.
        local.table->removeAction(&copy);
        local.table->removeAction(&paste);
    }

    // The menu bar's Edit items reach the focused table as its keys do: Copy and Delete of the
    // selected rows (off without a selection), Paste, Select All; Cut, Undo and Redo are off.
    void editMenu_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<EditTarget::Action>("action");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("asked"); // signal: rows
        using A = EditTarget::Action;
        // Ids are separated by commas here and sorted by this test's own recorder, unlike the plus
        // signs elsewhere in the class.
        QTest::newRow("copy") << "docs,notes.txt" << A::Copy << true << "copy:docs,notes.txt";
        QTest::newRow("copy, nothing selected") << "" << A::Copy << false << "";
        QTest::newRow("delete") << "notes.txt" << A::Delete << true << "delete:notes.txt";
        QTest::newRow("delete, nothing selected") << "" << A::Delete << false << "";
        // The paste signal carries no rows, so the recorder writes the name and colon with nothing
        // after them.
        QTest::newRow("paste") << "" << A::Paste << true << "paste:";
        QTest::newRow("cut") << "notes.txt" << A::Cut << false << "";
        QTest::newRow("undo") << "notes.txt" << A::Undo << false << "";
    }
    // Goes through EditTarget's static functions with the table as the target, with no key event
    // involved, and checks both the reported availability and what the action then causes.
    void editMenu()
    {
        QFETCH(QString, selected);
        QFETCH(EditTarget::Action, action);
        QFETCH(bool, available);
        QFETCH(QString, asked);
        LocalTable local;
        local.make();
        if (QTest::currentTestFailed())
            return;
        local.select(split(selected));
        QStringList seen;
        const auto record = [&seen](const QString &what, const QSet<QString> &ids) {
            // A QSet has no fixed order, so the ids are sorted before joining; otherwise
            // "copy:docs,notes.txt" could come out either way round.
            QStringList sorted(ids.begin(), ids.end());
            sorted.sort();
            seen << what + QLatin1Char(':') + sorted.join(QLatin1Char(','));
        };
        FileTable *table = local.table.get();
        connect(table, &FileTable::copyRows, table,
                [&](const QSet<QString> &ids) { record(QStringLiteral("copy"), ids); });
        connect(table, &FileTable::deleteRows, table,
                [&](const QSet<QString> &ids) { record(QStringLiteral("delete"), ids); });
        connect(table, &FileTable::paste, table, [&] { record(QStringLiteral("paste"), {}); });
        QCOMPARE(EditTarget::available(table, action), available);
        // Performed even when the action is reported unavailable: such rows expect an empty list,
        // so doing it anyway must emit none of the recorded signals.
        EditTarget::perform(table, action);
        QCOMPARE(seen, asked.isEmpty() ? QStringList() : QStringList{asked});

        // Runs for each data row, whatever was selected before. It comes after the comparison of
        // seen, so that the changed selection can't affect it.
        QVERIFY(EditTarget::available(table, EditTarget::Action::SelectAll));
        EditTarget::perform(table, EditTarget::Action::SelectAll);
        QVERIFY(table->selectedIds().contains(QStringLiteral("notes.txt")));
    }

    // A double-click on a row is its primary action, for the rows chosen as for the menu: the
    // whole selection when the row is selected, else the row alone.
    void doubleClick_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("primary");
        QTest::newRow("an unselected row") << "docs,notes.txt"
                                           << "other.txt"
                                           << "other.txt";
        QTest::newRow("a selected row") << "docs,notes.txt"
                                        << "notes.txt"
                                        << "docs+notes.txt";
        QTest::newRow("nothing selected") << ""
                                          << "docs"
                                          << "docs";
        QTest::newRow("empty space") << "notes.txt"
                                     << ""
                                     << "";
    }
    // Sends the double-click event alone, without the press that normally comes before it, so the
    // selection from the data row still stands when the table handles it.
    void doubleClick()
    {
        QFETCH(QString, selected);
        QFETCH(QString, clicked);
        QFETCH(QString, primary);
        LocalTable local;
        local.make();
        if (QTest::currentTestFailed())
            return;
        local.select(split(selected));
        QSignalSpy asked(local.table.get(), &FileTable::primaryRows);
        // An empty id stands for a point 5 pixels above the viewport's bottom, which is empty
        // space as long as the rows don't fill the viewport.
        const QPoint at = clicked.isEmpty() ? QPoint(10, local.table->viewport()->height() - 5)
                                            : local.at(clicked);
        QMouseEvent twice(QEvent::MouseButtonDblClick, at, local.table->viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(local.table->viewport(), &twice);
        // The signal's argument comes out of the spy as a QVariant and is turned back into a set.
        // With docs and notes.txt selected and notes.txt clicked, the result is "docs+notes.txt";
        // with no signal it is "".
        QCOMPARE(asked.isEmpty() ? QString()
                                 : LocalTable::joined(asked.first().at(0).value<QSet<QString>>()),
                 primary);
        // The comparison above reads the first signal alone, so a second one would go unnoticed
        // without this.
        QVERIFY(asked.size() <= 1);
    }

    // As a user does it: the clicks of a double-click select the row, which then opens.
    void doubleClickAsAUser()
    {
        LocalTable local;
        local.make();
        if (QTest::currentTestFailed())
            return;
        QSignalSpy asked(local.table.get(), &FileTable::primaryRows);
        QTest::mouseDClick(local.table->viewport(), Qt::LeftButton, Qt::NoModifier,
                           local.at(QStringLiteral("notes.txt")));
        // The row must open exactly once, with selection and primary action both set off by the
        // same simulated gesture.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().at(0).value<QSet<QString>>(), QSet<QString>{"notes.txt"});
    }

    // A double-click on a folder's chevron is the chevron's: it opens no row.
    void doubleClickOnChevron()
    {
        LocalTable local;
        local.make();
        if (QTest::currentTestFailed())
            return;
        QSignalSpy asked(local.table.get(), &FileTable::primaryRows);
        const QModelIndex docs = local.model->indexOf(QStringLiteral("docs"));
        // In a tree view the rectangle of a first-column cell starts after the indentation, and
        // the chevron is drawn in the strip to its left.
        const QRect name = local.table->visualRect(docs);
        // Makes sure there is such a strip; otherwise the point below would lie on the edge or on
        // the name and the test would prove nothing about the chevron.
        QVERIFY(name.left() > 2);
        // Halfway into the strip at the row's middle height: with the name starting at x = 20, the
        // click lands at x = 10.
        const QPoint chevron(name.left() / 2, name.center().y());
        QTest::mouseDClick(local.table->viewport(), Qt::LeftButton, Qt::NoModifier, chevron);
        QVERIFY(asked.isEmpty());
    }

    // A right-click on rows asks the owner for the menu of the rows concerned and shows it
    // when it has items; empty space is left to whoever handles it.
    void rowMenu_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("shown");
        QTest::newRow("an unselected row") << "docs,notes.txt"
                                           << "other.txt" << true << "other.txt" << true;
        QTest::newRow("a selected row in a selection")
            << "docs,notes.txt"
            << "notes.txt" << true << "docs+notes.txt" << true;
        QTest::newRow("a child row") << ""
                                     << "docs/inner.txt" << true << "docs/inner.txt" << true;
        // The owner is asked but adds no item, so a request is recorded and yet no popup may
        // appear.
        QTest::newRow("nothing to show") << ""
                                         << "docs" << false << "docs" << false;
        QTest::newRow("empty space") << "notes.txt"
                                     << "" << true << "" << false;
    }
    // Plays the owner's part: the connected lambda notes the rows asked about and fills the menu
    // if the data row says so. The rest checks the request, the event's acceptance, the popup and
    // the unchanged selection.
    void rowMenu()
    {
        QFETCH(QString, selected);
        QFETCH(QString, clicked);
        QFETCH(bool, fill);
        QFETCH(QString, asked);
        QFETCH(bool, shown);
        LocalTable local;
        local.make();
        if (QTest::currentTestFailed())
            return;
        // Needed for the child row, which has no place in the view while docs is closed.
        local.open(QStringLiteral("docs"));
        local.select(split(selected));
        QStringList requests;
        // The menu has to be filled while the signal is being handled, because the table decides
        // from its items whether to show it.
        connect(local.table.get(), &FileTable::rowMenu, local.table.get(),
                [&](QMenu *menu, const QSet<QString> &ids) {
                    requests.append(LocalTable::joined(ids));
                    if (fill)
                        menu->addAction(QStringLiteral("Open"));
                });
        const QPoint at = clicked.isEmpty() ? QPoint(10, local.table->viewport()->height() - 5)
                                            : local.at(clicked);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at,
                                local.table->viewport()->mapToGlobal(at));
        // The popup is looked for after this returns, so the table must show its menu without
        // blocking; a menu run modally would hold the test here.
        QApplication::sendEvent(local.table->viewport(), &click);
        // Several requests would be joined with commas, so a table that asked twice would fail
        // here as well.
        QCOMPARE(requests.join(QLatin1Char(',')), asked);
        // Empty space goes on to the table's owner.
        QCOMPARE(click.isAccepted(), !clicked.isEmpty());
        if (shown) {
            QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
            // Closed at once, since a popup left open would still be the active one when the next
            // data row checks for none.
            QApplication::activePopupWidget()->close();
        } else {
            // Lets pending events run first, so that a menu whose showing was merely delayed is
            // caught too.
            QCoreApplication::processEvents();
            QVERIFY(!QApplication::activePopupWidget());
        }
        // The selection is the table's: a menu asks, it doesn't select.
        QCOMPARE(LocalTable::joined(local.table->selectedIds()),
                 split(selected).join(QLatin1Char('+')));
    }

    // The folder under a point of the viewport: a folder or a link to one, with its index;
    // none over a file row or below the rows.
    void folderAt_data()
    {
        QTest::addColumn<QString>("over");
        // How far right of the row's name the point is; -1: at the viewport's right end.
        QTest::addColumn<int>("dx");
        QTest::addColumn<QString>("folder");
        QTest::newRow("a folder") << "docs" << 0 << "docs";
        QTest::newRow("a link to a folder") << "link" << 0 << "link";
        QTest::newRow("a child folder") << "docs/sub" << 0 << "docs/sub";
        // The point keeps the row's height but lies at the far right, so a folder is hit along its
        // whole row and not just over its name.
        QTest::newRow("beside the cells of a folder row") << "docs" << -1 << "docs";
        QTest::newRow("a file") << "notes.txt" << 0 << "";
        QTest::newRow("a child file") << "docs/inner.txt" << 0 << "";
        QTest::newRow("below the last row") << "" << 0 << "";
    }
    // Works out a viewport point from the row's id and dx, then checks the file and the index that
    // folderAt() returns for it.
    void folderAt()
    {
        QFETCH(QString, over);
        QFETCH(int, dx);
        QFETCH(QString, folder);
        LocalTable local;
        local.make();
        if (QTest::currentTestFailed())
            return;
        local.open(QStringLiteral("docs"));
        // The -1 marker is clamped to 0 here, so it doesn't shift the point; the next step then
        // replaces x with the viewport's width less 5 and keeps y.
        QPoint at = over.isEmpty() ? QPoint(10, local.table->viewport()->height() - 5)
                                   : local.at(over) + QPoint(std::max(dx, 0), 0);
        if (dx < 0)
            at.setX(local.table->viewport()->width() - 5);
        // A point outside the viewport would give no hit for the wrong reason, and the rows that
        // expect none would pass without testing anything.
        QVERIFY(local.table->viewport()->rect().contains(at));
        const std::optional<FileDrop::Hit> hit = local.table->folderAt(at);
        // No hit is compared as an empty id, which matches the "" of the file rows and of the
        // point below the rows.
        QCOMPARE(hit ? hit->file.id() : QString(), folder);
        if (hit)
            QCOMPARE(QModelIndex(hit->row), local.model->indexOf(folder));
        // One pixel left of the viewport there must be no hit, even at the height of a folder's
        // row.
        QVERIFY(!local.table->folderAt(QPoint(-1, at.y())));
    }
};

// The Q_OBJECT class is defined in this source file, so its generated moc code is included after
// the class, where the full definition is visible.
QTEST_MAIN(TestTableKeys)
#include "tst_tablekeys.moc"
