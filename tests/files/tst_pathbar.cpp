/*
 * Drives a PathBar with simulated clicks and keys and checks its signals, field text, enabled
 * states and geometry. Each test makes a Setup, lets show() put the bar in a window and wait until
 * that window is active, then sets a folder with setPath() and acts on the controls. The callbacks
 * handed to the bar create the caller's controls and store pointers to them in the Setup, so the
 * tests can use them only once show() has run. The tests are table-driven: a _data slot supplies
 * rows, and the slot it is named after runs once per row with a window of its own.
 */
#include "files/ui/PathBar.h"
#include "kit/ui/HeadElidedLabel.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <optional>

// The path bar in a real window, with one control in each of the caller's places.
class TestPathBar : public QObject {
    Q_OBJECT

    struct Setup {
        // A dialog when the test needs one around the bar (Return would press its default
        // button), else a plain window.
        std::unique_ptr<QWidget> window;
        // A plain pointer, since the window owns the bar as its child and deletes it together with
        // the Setup.
        PathBar *bar = nullptr;
        // The caller's controls stay null until the bar runs the callbacks given to it in show().
        QToolButton *lead = nullptr;
        QToolButton *button = nullptr;
        QPushButton *push = nullptr;
    };

    // Returns false when the window does not become active in time, so callers wrap it in QVERIFY.
    // The callbacks keep a reference to setup, which therefore has to stay in place as long as the
    // bar may call them; the tests hold it as a local for their whole run.
    static bool show(Setup &setup, const QString &title = QStringLiteral("web"),
                     bool dialog = false)
    {
        if (dialog)
            setup.window = std::make_unique<QDialog>();
        else
            setup.window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(setup.window.get());
        setup.bar = new PathBar(
            title, QStringLiteral("server.rack"),
            [&setup] {
                setup.lead = new QToolButton;
                // Object names end up in the failure message of disabledRowDisablesEveryControl(),
                // which checks its controls in a loop.
                setup.lead->setObjectName(QStringLiteral("lead"));
                setup.lead->setText(QStringLiteral("Lead"));
                // A tool button shows only its icon by default. Asking for text here means the
                // icon-only check in layout() passes only if the style was changed after this
                // point.
                setup.lead->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
                return QList<QWidget *>{setup.lead};
            },
            [&setup] {
                setup.button = new QToolButton;
                setup.button->setObjectName(QStringLiteral("trailing"));
                setup.button->setText(QStringLiteral("More"));
                setup.button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
                setup.push = new QPushButton(QStringLiteral("Push"));
                return QList<QWidget *>{setup.button, setup.push};
            },
            setup.window.get());
        layout->addWidget(setup.bar);
        setup.window->resize(500, 120);
        setup.window->show();
        QApplication::setActiveWindow(setup.window.get());
        // Keyboard focus works only in the active window, so setFocus() in editField() depends on
        // this wait.
        return QTest::qWaitForWindowActive(setup.window.get());
    }

    // Puts the keyboard in the path field with its text selected, or the cursor at its end.
    static void editField(PathBar *bar, bool replace)
    {
        // With the text selected, typing replaces it: "/tmp" over "/home/user" gives "/tmp". With
        // the cursor at the end, and false meaning that nothing gets marked on the way, typing
        // appends: "/sub" gives "/home/user/sub".
        bar->pathField()->setFocus();
        if (replace)
            bar->pathField()->selectAll();
        else
            bar->pathField()->end(false);
    }

private Q_SLOTS:
    void upButtonFollowsTheFolder_data()
    {
        // The paths are set one after another and only the last one counts. The rows with two
        // paths check that the button changes state both on reaching the root and on leaving it.
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("upEnabled");
        QTest::newRow("a folder") << QStringList{"/home/user"} << true << true;
        QTest::newRow("the root") << QStringList{"/"} << true << false;
        QTest::newRow("up to the root") << QStringList{"/home", "/"} << true << false;
        QTest::newRow("down from the root") << QStringList{"/", "/home"} << true << true;
        // A disabled row wins over the folder: "/home" has a parent, yet the button stays
        // disabled.
        QTest::newRow("a folder, the row disabled") << QStringList{"/home"} << false << false;
        QTest::newRow("the root, the row disabled") << QStringList{"/"} << false << false;
    }

    void upButtonFollowsTheFolder()
    {
        QFETCH(QStringList, paths);
        QFETCH(bool, enabled);
        QFETCH(bool, upEnabled);
        Setup setup;
        QVERIFY(show(setup));
        for (const QString &path : paths)
            setup.bar->setPath(path);
        setup.bar->setControlsEnabled(enabled);
        QSignalSpy up(setup.bar, &PathBar::up);
        QCOMPARE(setup.bar->upButton()->isEnabled(), upEnabled);
        // A disabled button ignores the click, so the same click serves both cases: one signal
        // when up is possible, none otherwise.
        QTest::mouseClick(setup.bar->upButton(), Qt::LeftButton);
        QCOMPARE(up.size(), upEnabled ? 1 : 0);
    }

    // With the row disabled every control in it is, the caller's too, while the title stays
    // readable; enabled again, a control the caller disabled stays so.
    void disabledRowDisablesEveryControl_data()
    {
        QTest::addColumn<bool>("leadDisabledByCaller");
        QTest::newRow("caller's controls enabled") << false;
        QTest::newRow("caller's lead disabled") << true;
    }

    void disabledRowDisablesEveryControl()
    {
        QFETCH(bool, leadDisabledByCaller);
        Setup setup;
        QVERIFY(show(setup));
        setup.bar->setPath(QStringLiteral("/srv"));
        // The caller's own choice is made before the row is disabled, so the last check can tell
        // whether enabling the row overwrites it.
        setup.lead->setEnabled(!leadDisabledByCaller);
        QSignalSpy go(setup.bar, &PathBar::go);
        QSignalSpy leadClicked(setup.lead, &QToolButton::clicked);
        QSignalSpy buttonClicked(setup.button, &QToolButton::clicked);

        setup.bar->setControlsEnabled(false);
        QVERIFY(!setup.bar->controlsEnabled());
        const QList<QWidget *> controls{setup.bar->upButton(), setup.lead, setup.bar->pathField(),
                                        setup.button};
        for (QWidget *control : controls)
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        // The labels are outside the disabling, so the title and its symbol are not greyed out
        // with the controls.
        QVERIFY(setup.bar->titleLabel()->isEnabled());
        QVERIFY(setup.bar->symbolLabel()->isEnabled());
        // Nothing in the row answers.
        QTest::mouseClick(setup.lead, Qt::LeftButton);
        QTest::mouseClick(setup.button, Qt::LeftButton);
        // A disabled field takes neither text nor Return: it still shows "/srv" afterwards and go
        // is not emitted.
        QTest::keyClicks(setup.bar->pathField(), QStringLiteral("/x"));
        QTest::keyClick(setup.bar->pathField(), Qt::Key_Return);
        QCOMPARE(setup.bar->pathField()->text(), QStringLiteral("/srv"));
        QCOMPARE(go.size(), 0);
        QCOMPARE(leadClicked.size(), 0);
        QCOMPARE(buttonClicked.size(), 0);

        setup.bar->setControlsEnabled(true);
        QVERIFY(setup.bar->upButton()->isEnabled());
        QVERIFY(setup.bar->pathField()->isEnabled());
        QVERIFY(setup.button->isEnabled());
        // Enabling the row gives back the state from before, not plain "enabled": a lead the
        // caller disabled must still be disabled here.
        QCOMPARE(setup.lead->isEnabled(), !leadDisabledByCaller);
    }

    // What the path field shows after the user typed in it and the list's folder was set
    // (again, or to another folder by other means, as a double-click in the list does).
    void pathFieldFollowsTheFolder_data()
    {
        // The columns follow the order of events: start is set first, typed is entered, next is
        // set, and shown is what the field must then hold.
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("shown");
        // typed: none leaves the field alone, else it is typed over the whole field.
        QTest::newRow("first folder") << "" << QString() << "/home/user"
                                      << "/home/user";
        QTest::newRow("another folder replaces what was typed") << "/srv"
                                                                << "/etc/ssh"
                                                                << "/var/log"
                                                                << "/var/log";
        QTest::newRow("another folder, nothing typed") << "/srv" << QString() << "/var"
                                                       << "/var";
        // Setting "/srv" while the folder is already "/srv" is no change of folder, so the typed
        // "/etc/ssh" survives, as it would when the same folder is listed again.
        QTest::newRow("the same folder again keeps what was typed") << "/srv"
                                                                    << "/etc/ssh"
                                                                    << "/srv"
                                                                    << "/etc/ssh";
        QTest::newRow("the same folder again keeps a cleared field") << "/srv"
                                                                     << ""
                                                                     << "/srv"
                                                                     << "";
        QTest::newRow("the root after typing") << "/srv"
                                               << "/etc"
                                               << "/"
                                               << "/";
    }

    void pathFieldFollowsTheFolder()
    {
        QFETCH(QString, start);
        QFETCH(QString, typed);
        QFETCH(QString, next);
        QFETCH(QString, shown);
        Setup setup;
        QVERIFY(show(setup));
        // Without a start folder setPath() is not called at all, so the row covers a bar that has
        // never had a folder; its field must be empty.
        if (!start.isEmpty())
            setup.bar->setPath(start);
        QCOMPARE(setup.bar->pathField()->text(), start);
        // The test is for null, not for empty: an empty string that is not null still goes through
        // the edit and clears the field, while a null one leaves the field untouched.
        if (!typed.isNull()) {
            editField(setup.bar, true);
            // Backspace removes the selected text. keyClicks() with an empty string sends nothing,
            // so without this key a row that clears the field would leave the old path in it.
            QTest::keyClick(setup.bar->pathField(), Qt::Key_Backspace);
            QTest::keyClicks(setup.bar->pathField(), typed);
            QCOMPARE(setup.bar->pathField()->text(), typed);
        }
        // Created after the typing, so it counts only what setPath() causes.
        QSignalSpy go(setup.bar, &PathBar::go);
        setup.bar->setPath(next);
        QCOMPARE(setup.bar->pathField()->text(), shown);
        // The path follows the folder even where the field does not: with "/etc/ssh" typed and
        // "/srv" set again, the field shows "/etc/ssh" and path() is "/srv".
        QCOMPARE(setup.bar->path(), next);
        // Setting the folder opens nothing.
        QCOMPARE(go.size(), 0);
    }

    void returnOpensTheFieldText_data()
    {
        // With replace false and nothing typed, Return acts on the field exactly as setPath()
        // filled it.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("opened");
        QTest::newRow("unchanged field: the current folder")
            << "/home/user" << false << "" << int(Qt::Key_Return) << "/home/user";
        QTest::newRow("unchanged root") << "/" << false << "" << int(Qt::Key_Return) << "/";
        QTest::newRow("a typed path")
            << "/home/user" << true << "/tmp" << int(Qt::Key_Return) << "/tmp";
        QTest::newRow("added to the path")
            << "/home/user" << false << "/sub" << int(Qt::Key_Return) << "/home/user/sub";
        // Blanks are legal at either end of a folder name, so " dir " has to arrive with both of
        // them.
        QTest::newRow("not trimmed") << "/srv" << true << " dir " << int(Qt::Key_Return) << " dir ";
        QTest::newRow("home-relative, as typed")
            << "/srv" << true << "~/notes" << int(Qt::Key_Return) << "~/notes";
        QTest::newRow("the keypad's Enter")
            << "/srv" << true << "/var" << int(Qt::Key_Enter) << "/var";
    }

    void returnOpensTheFieldText()
    {
        QFETCH(QString, path);
        QFETCH(bool, replace);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, opened);
        Setup setup;
        QVERIFY(show(setup));
        setup.bar->setPath(path);
        editField(setup.bar, replace);
        QTest::keyClicks(setup.bar->pathField(), typed);
        QSignalSpy go(setup.bar, &PathBar::go);
        QSignalSpy up(setup.bar, &PathBar::up);
        // The keypad's Enter is a key code of its own, apart from Return, and is sent with the
        // keypad modifier as a real keypad would.
        QTest::keyClick(setup.bar->pathField(), Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(go.size(), 1);
        QCOMPARE(go.first().first().toString(), opened);
        QCOMPARE(up.size(), 0);
        // The field keeps the text until the folder changes.
        QCOMPARE(setup.bar->pathField()->text(), opened);
        // Return only asks for a folder through go. After "/tmp" is typed over "/home/user",
        // path() is still "/home/user", and it stays so until someone calls setPath().
        QCOMPARE(setup.bar->path(), path);
    }

    // Return in the path field opens the folder and does nothing else around it.
    void returnStaysInTheField_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::newRow("a dialog's default button") << true;
        QTest::newRow("a window shortcut on Return") << false;
    }

    void returnStaysInTheField()
    {
        QFETCH(bool, dialog);
        Setup setup;
        QVERIFY(show(setup, QStringLiteral("web"), dialog));
        // Each branch watches another object and signal, and a QSignalSpy can be neither made
        // empty nor copied, so the optional lets the branch construct it in place.
        std::optional<QSignalSpy> other;
        if (dialog) {
            auto *button = new QPushButton(QStringLiteral("OK"), setup.window.get());
            // A dialog clicks its default button when a Return comes up to it unhandled, so a
            // click counted here would mean the field let the key pass.
            button->setDefault(true);
            setup.window->layout()->addWidget(button);
            other.emplace(button, &QPushButton::clicked);
        } else {
            auto *action = new QAction(setup.window.get());
            // Qt asks the focused widget first whether it claims a key that is also a shortcut. If
            // the field did not, the action would trigger and the field would not see the key
            // press, leaving go at 0.
            action->setShortcut(QKeySequence(Qt::Key_Return));
            setup.window->addAction(action);
            other.emplace(action, &QAction::triggered);
        }
        setup.bar->setPath(QStringLiteral("/srv"));
        editField(setup.bar, false);
        QSignalSpy go(setup.bar, &PathBar::go);
        QTest::keyClick(setup.bar->pathField(), Qt::Key_Return);
        QCOMPARE(go.size(), 1);
        QCOMPARE(other->size(), 0);
        QVERIFY(setup.window->isVisible());
    }

    // Top to bottom the title, then the row: up, the caller's lead, the path field taking
    // the room, the caller's buttons. The title is the text given, shown literally.
    void layout_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("a name") << "web";
        // Read as rich text, this title would show as a bold "web" and an ampersand; the tags and
        // the entity must stay visible.
        QTest::newRow("a name like markup") << "<b>web</b> &amp;";
    }

    void layout()
    {
        QFETCH(QString, title);
        Setup setup;
        QVERIFY(show(setup, title));
        setup.bar->setPath(QStringLiteral("/srv"));
        QCOMPARE(setup.bar->titleLabel()->fullText(), title);
        // Both texts have to be the title, so it is also shown in full at this window width.
        QCOMPARE(setup.bar->titleLabel()->text(), title);
        QCOMPARE(setup.bar->titleLabel()->textFormat(), Qt::PlainText);
        QVERIFY(!setup.bar->symbolLabel()->pixmap().isNull());

        // Gives a widget's rectangle in the bar's coordinates, so that widgets with different
        // parents can be compared. mapTo() needs the bar to be an ancestor of the widget, which
        // holds for the caller's controls once they are placed in it.
        const auto place = [&](const QWidget *widget) {
            return QRect(widget->mapTo(setup.bar, QPoint(0, 0)), widget->size());
        };
        const QRect titleRect = place(setup.bar->titleLabel());
        const QRect symbol = place(setup.bar->symbolLabel());
        const QRect up = place(setup.bar->upButton());
        const QRect lead = place(setup.lead);
        const QRect field = place(setup.bar->pathField());
        const QRect button = place(setup.button);
        // QRect's right() is the last pixel inside, left + width - 1. A widget at 0 that is 20
        // wide ends at 19, so a neighbour starting at 20 passes and one starting at 19 overlaps
        // and fails; bottom() works the same way.
        QVERIFY(symbol.right() < titleRect.left());
        for (const QRect &control : {up, lead, field, button})
            QVERIFY(titleRect.bottom() < control.top());
        QVERIFY(up.right() < lead.left());
        QVERIFY(lead.right() < field.left());
        QVERIFY(field.right() < button.left());
        // More than half the bar's width shows that the field takes the spare room instead of
        // sharing it evenly with the buttons.
        QVERIFY(field.width() > setup.bar->width() / 2);
        // Buttons in the bar are borderless and show their symbol only, the caller's too.
        for (QToolButton *button : {setup.bar->upButton(), setup.lead, setup.button}) {
            QVERIFY(button->autoRaise());
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        }
        // Push buttons have no auto-raise; being flat is what makes them borderless.
        QVERIFY(setup.push->isFlat());
        QCOMPARE(setup.bar->upButton()->toolTip(), QStringLiteral("Enclosing Folder"));
        QCOMPARE(setup.bar->pathField()->placeholderText(), QStringLiteral("Folder"));
    }
};

// Supplies a main() with a QApplication, which widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPathBar)
#include "tst_pathbar.moc"
