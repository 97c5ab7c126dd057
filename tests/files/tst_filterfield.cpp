/*
 * Drives a filter line with simulated typing and clicks inside an active top-level window, then
 * checks its signals, text, focus and layout. Where a test has a table, the _data function fills
 * it and the function of the same name runs once per row. Every test starts from a fresh Setup,
 * and show() has to succeed before keys are sent, since focus depends on an active window. Signal
 * spies tell a change made by the user from one made by code.
 */
#include "files/ui/FilterField.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

// The filter line in a real window, beside another field that can hold the keyboard.
class TestFilterField : public QObject {
    Q_OBJECT

    struct Setup {
        // Owns the whole tree: the other two pointers are children of this window and die with it
        // at the end of the test, so they must not be deleted on their own.
        std::unique_ptr<QWidget> window;
        QLineEdit *other = nullptr;
        FilterField *line = nullptr;
    };

    // The line is shown with the window unless hidden is true. A dialog closes on Escape.
    static bool show(Setup &setup, bool dialog = false, bool hidden = false)
    {
        if (dialog)
            setup.window = std::make_unique<QDialog>();
        else
            setup.window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(setup.window.get());
        // Made before the filter line, this field comes first in Qt's default tab order, so focus
        // found in the line is not just the window picking its first field.
        setup.other = new QLineEdit(setup.window.get());
        setup.other->setObjectName(QStringLiteral("other"));
        layout->addWidget(setup.other);
        setup.line = new FilterField(setup.window.get());
        // An explicit hide set before the window is shown outlasts window->show(), which shows
        // only children that were not hidden explicitly; the line then stays away until its own
        // show().
        setup.line->setHidden(hidden);
        layout->addWidget(setup.line);
        setup.window->resize(500, 100);
        setup.window->show();
        QApplication::setActiveWindow(setup.window.get());
        // False on a timeout, so callers wrap the call in QVERIFY and stop before testing focus in
        // an inactive window.
        return QTest::qWaitForWindowActive(setup.window.get());
    }

private Q_SLOTS:
    // The placeholder says what Return does; the user's click on Subfolders is told, the
    // panel's setting is not.
    void subfoldersChoice_data()
    {
        QTest::addColumn<bool>("deep");
        QTest::addColumn<bool>("click");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QVariantList>("toggled");
        QTest::newRow("filtering") << false << false << "Filter" << QVariantList{};
        QTest::newRow("searching subfolders")
            << true << false << "Search in Subfolders (Return)" << QVariantList{};
        QTest::newRow("ticked by the user")
            << false << true << "Search in Subfolders (Return)" << QVariantList{true};
        QTest::newRow("unticked by the user") << true << true << "Filter" << QVariantList{false};
    }

    void subfoldersChoice()
    {
        QFETCH(bool, deep);
        QFETCH(bool, click);
        QFETCH(QString, placeholder);
        QFETCH(QVariantList, toggled);
        Setup setup;
        QVERIFY(show(setup));
        // Attached before setDeep() so that a signal sent by the setter would be recorded too: in
        // the row that starts at true and is clicked, the list must be {false}, not {true, false}.
        QSignalSpy spy(setup.line, &FilterField::deepToggled);
        setup.line->setDeep(deep);
        if (click)
            QTest::mouseClick(setup.line->subfoldersBox(), Qt::LeftButton);
        QCOMPARE(setup.line->field()->placeholderText(), placeholder);
        QVariantList seen;
        for (const QList<QVariant> &signal : spy)
            seen << signal.first();
        QCOMPARE(seen, toggled);
        QCOMPARE(setup.line->deep(), click ? !deep : deep);
        QCOMPARE(setup.line->subfoldersBox()->text(), QStringLiteral("Subfolders"));
        QCOMPARE(setup.line->subfoldersBox()->toolTip(),
                 QStringLiteral("Search in all folders below this one; press Return to search"));
    }

    void returnCallsDone_data()
    {
        QTest::addColumn<bool>("deep");
        QTest::addColumn<int>("key");
        QTest::newRow("filtering") << false << int(Qt::Key_Return);
        QTest::newRow("subfolders ticked") << true << int(Qt::Key_Return);
        QTest::newRow("the keypad's Enter") << false << int(Qt::Key_Enter);
    }

    void returnCallsDone()
    {
        QFETCH(bool, deep);
        QFETCH(int, key);
        Setup setup;
        QVERIFY(show(setup));
        setup.line->setDeep(deep);
        QSignalSpy done(setup.line, &FilterField::done);
        QSignalSpy closing(setup.line, &FilterField::closeRequested);
        QTest::keyClicks(setup.line->field(), QStringLiteral("log"));
        // The keypad's Enter arrives with the keypad modifier, so the simulated key carries it as
        // a real one would.
        QTest::keyClick(setup.line->field(), Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(done.size(), 1);
        QCOMPARE(closing.size(), 0);
        QCOMPARE(setup.line->text(), QStringLiteral("log"));
        QCOMPARE(setup.line->deep(), deep);
    }

    // Escape anywhere in the line, or the stop button, asks to close it; the key goes no
    // further (not to a dialog around it, not to a window shortcut).
    void closes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("Escape in the field, in a dialog") << "field" << true;
        QTest::newRow("Escape in the field, a window shortcut") << "field" << false;
        QTest::newRow("Escape on Subfolders, in a dialog") << "subfolders" << true;
        QTest::newRow("Escape on the stop button, a window shortcut") << "stop" << false;
        QTest::newRow("the stop button clicked") << "click" << false;
    }

    void closes()
    {
        QFETCH(QString, how);
        QFETCH(bool, dialog);
        Setup setup;
        QVERIFY(show(setup, dialog));
        // A QAction shortcut covers the whole window by default, and Qt tries shortcuts before
        // delivering a plain key press, unless the focused widget claims the key first. The action
        // is present in the dialog rows too, so its count must stay 0 there as well.
        auto *escape = new QAction(setup.window.get());
        escape->setShortcut(QKeySequence(Qt::Key_Escape));
        setup.window->addAction(escape);
        QSignalSpy shortcut(escape, &QAction::triggered);
        QSignalSpy closing(setup.line, &FilterField::closeRequested);
        QSignalSpy done(setup.line, &FilterField::done);
        QCOMPARE(setup.line->stopButton()->toolTip(), QStringLiteral("Stop Filtering"));
        if (how == QLatin1String("click")) {
            QTest::mouseClick(setup.line->stopButton(), Qt::LeftButton);
        } else {
            QWidget *focus = how == QLatin1String("subfolders")
                                 ? static_cast<QWidget *>(setup.line->subfoldersBox())
                             : how == QLatin1String("stop")
                                 ? static_cast<QWidget *>(setup.line->stopButton())
                                 : static_cast<QWidget *>(setup.line->field());
            focus->setFocus();
            // Focus may arrive only after events are processed, so the check retries before the
            // key is sent.
            QTRY_COMPARE(QApplication::focusWidget(), focus);
            QTest::keyClick(focus, Qt::Key_Escape);
        }
        QCOMPARE(closing.size(), 1);
        QCOMPARE(done.size(), 0);
        QCOMPARE(shortcut.size(), 0);
        // QDialog answers an unhandled Escape by hiding itself, so a visible window shows that the
        // key stopped in the line.
        QVERIFY(setup.window->isVisible());
    }

    // Shown, the line takes the keyboard so that typing goes into it; what the user types
    // is told, what the panel sets is not.
    void takesTheKeyboardWhenShown_data()
    {
        QTest::addColumn<bool>("later");
        QTest::newRow("shown with the window") << false;
        QTest::newRow("shown later, the keyboard elsewhere") << true;
    }

    void takesTheKeyboardWhenShown()
    {
        QFETCH(bool, later);
        Setup setup;
        QVERIFY(show(setup, false, later));
        if (later) {
            setup.other->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), setup.other);
            setup.line->setText(QStringLiteral("kept"));
            setup.line->show();
        }
        QTRY_COMPARE(QApplication::focusWidget(), setup.line->field());
        QSignalSpy edited(setup.line, &FilterField::textEdited);
        // Selects "kept" in the row shown later, so the first letter replaces it and both rows end
        // with "ab".
        setup.line->field()->selectAll();
        // Sent to whichever widget has the focus, not to the field by name, so misplaced focus
        // would put the letters in the other field.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ab"));
        QCOMPARE(setup.line->text(), QStringLiteral("ab"));
        QCOMPARE(setup.other->text(), QString());
        QCOMPARE(edited.size(), 2);
        QCOMPARE(edited.last().first().toString(), QStringLiteral("ab"));

        setup.line->setText(QStringLiteral("abc"));
        QCOMPARE(setup.line->text(), QStringLiteral("abc"));
        QCOMPARE(edited.size(), 2);
    }

    // The panel's text set again while the user edits leaves the cursor where it is.
    void sameTextKeepsTheCursor()
    {
        Setup setup;
        QVERIFY(show(setup));
        QTest::keyClicks(setup.line->field(), QStringLiteral("abc"));
        // The cursor moves from 3 to 2. QLineEdit::setText() puts the cursor at the end even for
        // equal text, so passing "abc" straight on would make the X land as "abcX" instead of
        // "abXc".
        QTest::keyClick(setup.line->field(), Qt::Key_Left);
        setup.line->setText(QStringLiteral("abc"));
        QTest::keyClicks(setup.line->field(), QStringLiteral("X"));
        QCOMPARE(setup.line->text(), QStringLiteral("abXc"));
    }

    void busyWhileSearching_data()
    {
        QTest::addColumn<QList<bool>>("states");
        QTest::newRow("idle") << QList<bool>{};
        QTest::newRow("searching") << QList<bool>{true};
        QTest::newRow("search ended") << QList<bool>{true, false};
    }

    void busyWhileSearching()
    {
        QFETCH(QList<bool>, states);
        Setup setup;
        QVERIFY(show(setup));
        for (bool searching : states)
            setup.line->setSearching(searching);
        // The last call decides; the empty check comes first because last() needs a non-empty
        // list.
        const bool searching = !states.isEmpty() && states.last();
        QCOMPARE(setup.line->searching(), searching);
        QCOMPARE(setup.line->busyIndicator()->isVisible(), searching);
        // Compared only while the indicator is shown, since a layout gives a hidden widget no
        // place. QRect::right() is left + width - 1, so neighbours that touch still pass: a field
        // at 0 with width 100 has right 99, and the next may start at 100.
        if (searching) {
            // Between the field and Subfolders.
            QVERIFY(setup.line->field()->geometry().right() <
                    setup.line->busyIndicator()->geometry().left());
            QVERIFY(setup.line->busyIndicator()->geometry().right() <
                    setup.line->subfoldersBox()->geometry().left());
        }
    }
};

QTEST_MAIN(TestFilterField)
#include "tst_filterfield.moc"
