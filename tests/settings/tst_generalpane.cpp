/*
 * Drives the general settings pane the way a user would and compares what it shows with what is
 * stored. Small helpers turn widgets into lines of text, so whole sections and single controls can
 * be checked as plain strings. A test first writes settings, then builds an Updates and a
 * GeneralPane over them, acts on controls found by object name and reads the settings again.
 * Values written before the pane is built test its first showing, and values written afterwards
 * test that it follows changes made elsewhere. The last tests go beyond the pane, to the folder
 * dialog and to an update feed served locally.
 */
#include "HttpResponder.h"
#include "SettingActions.h"
#include "TempSettings.h"
#include "kit/AppLanguage.h"
#include "kit/AppSettings.h"
#include "kit/ui/HeadElidedLabel.h"
#include "kit/ui/SettingsSection.h"
#include "kit/updates/ui/Updates.h"
#include "model/ServerSettings.h"
#include "platform/Defaults.h"
#include "platform/Updater.h"
#include "platform/ui/UpdaterController.h"
#include "settings/ui/GeneralPane.h"
#include "settings/ui/Stepper.h"
#include "terminal/TerminalSettings.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

namespace {

// What a control shows, as one line: a picker's row (nothing for no row), a switch's state,
// a stepper's text, a button's title, a label's text.
QString shown(QWidget *widget)
{
    // The brackets keep a picker without a row visible in the text. A stored value that no row
    // stands for gives index -1 and so "<>", which differs from the empty text of a widget that
    // shows nothing.
    if (auto *box = qobject_cast<QComboBox *>(widget))
        return QLatin1Char('<') + (box->currentIndex() < 0 ? QString() : box->currentText()) +
               QLatin1Char('>');
    if (auto *box = qobject_cast<QCheckBox *>(widget))
        return box->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
    // The number and its unit sit in the stepper's own label, for example "5 seconds". The label
    // is read here, so shownRow() must skip the stepper's children or the text would appear twice.
    if (auto *stepper = qobject_cast<Stepper *>(widget))
        return stepper->label()->text();
    if (auto *button = qobject_cast<QPushButton *>(widget))
        return QLatin1Char('[') + button->text() + QLatin1Char(']');
    // The text() of this label is the line shortened to fit. The full text is taken instead, so
    // the result doesn't depend on the width of the pane.
    if (auto *path = qobject_cast<HeadElidedLabel *>(widget))
        return path->fullText();
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        // A label in any other format gives its text as it is. Only rich text goes through a
        // document below, which drops the tags and leaves what a reader sees.
        if (label->textFormat() != Qt::RichText)
            return label->text();
        QTextDocument document;
        document.setHtml(label->text());
        return document.toPlainText();
    }
    // Empty means that the widget shows nothing by itself, as with a plain container. shownRow()
    // leaves such widgets out.
    return {};
}

// A control as its title (for screen readers) and what it shows.
QString titled(QWidget *control)
{
    // Both halves matter to the tables below: a control with the right value but a wrong or
    // missing accessible name fails as well.
    return control->accessibleName() + QStringLiteral(" | ") + shown(control);
}

// A row as its controls show it, joined by " | ", leaving out what is hidden.
QString shownRow(QWidget *row)
{
    QStringList parts;
    // The row comes first because it may itself be a control. Its descendants follow at any depth,
    // in the order of the object tree and not by their place on the screen.
    QList<QWidget *> widgets{row};
    widgets += row->findChildren<QWidget *>();
    for (QWidget *widget : std::as_const(widgets)) {
        // isVisibleTo() asks whether the widget would show if the row did, so a hidden control is
        // left out even when the window isn't up. The row is exempt because it is not its own
        // ancestor; outline() has already checked it.
        if (!widget->isVisibleTo(row) && widget != row)
            continue;
        // Parts of a control that shows itself whole.
        if (qobject_cast<QComboBox *>(widget->parentWidget()) ||
            qobject_cast<Stepper *>(widget->parentWidget()))
            continue;
        // Containers give an empty text and would otherwise leave gaps such as " |  | " in the
        // line. An empty picker still counts, since it gives "<>".
        if (const QString text = shown(widget); !text.isEmpty())
            parts.append(text);
    }
    return parts.join(QStringLiteral(" | "));
}

// Each section as its header ("# "), its rows shown, and its footnote ("-- ").
QStringList outline(GeneralPane &pane)
{
    QStringList lines;
    for (auto *section : pane.findChildren<SettingsSection *>()) {
        // Only direct children are walked, in child order, so a header, its rows and the footnote
        // come out in the order in which the section holds them.
        for (QObject *child : section->children()) {
            auto *widget = qobject_cast<QWidget *>(child);
            if (!widget || !widget->isVisibleTo(section))
                continue;
            // The footnote is recognised by its pointer before the test for a label. In the other
            // order, a footnote that is a label would be listed as a header.
            if (widget == section->footer()) {
                lines.append(QStringLiteral("-- ") + shown(widget));
            } else if (qobject_cast<QLabel *>(widget)) {
                lines.append(QStringLiteral("# ") + shown(widget));
            } else {
                // What is neither footnote nor label holds the rows. Only its direct children
                // count as rows; shownRow() gathers the controls deeper down.
                for (QWidget *row : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                    auto *line = qobject_cast<QFrame *>(row);
                    // Separator lines between rows are frames of shape HLine and are left out. The
                    // shape has to be checked because QLabel is a QFrame too, so the cast alone
                    // would also drop rows that are labels.
                    if (row->isVisibleTo(section) && !(line && line->frameShape() == QFrame::HLine))
                        lines.append(shownRow(row));
                }
            }
        }
    }
    return lines;
}

// Options without an update feed, whatever feed Options starts out with. The pane then disables
// its update controls and says that this version doesn't check, and no test using them depends on
// a server.
Updater::Options noFeed()
{
    Updater::Options options;
    options.feed = QUrl();
    return options;
}

using SettingActions::act;
using SettingActions::choose;

using Given = QList<QPair<QString, QVariant>>;

} // namespace

// Qt Test runs init() and cleanup() around every test function, and around every row of one with
// data, so no row sees what another one stored.
class TestGeneralPane : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test. The texts compared below are English, and count-dependent
    // ones such as "5 seconds" need the language installed before a pane is built.
    void initTestCase()
    {
        AppLanguage::install(m_language.defaults()); // the English forms for one and for more
    }

    // The rows below that preset nothing expect the product's defaults, such as "Every 30
    // seconds", so each test starts from a new set of them.
    void init() { m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults); }

    void cleanup()
    {
        // Deletes message boxes a test has left open, so they can't disturb the next one. The cast
        // gives null for other windows, and deleting null does nothing.
        for (QWidget *window : QApplication::topLevelWidgets())
            delete qobject_cast<QMessageBox *>(window);
        // The pane and the Updates of a test are locals and are gone by now, so the settings they
        // were given can go as well.
        m_settings.reset();
    }

    // Every section with its texts, as the pane first shows the defaults.
    void sections()
    {
        // Declared before the pane that is given it, so it is destroyed after the pane. The
        // callback it takes has nothing to do in these tests.
        Updates updates([](bool) {}, defaults(), noFeed());
        GeneralPane pane(defaults(), updates);
        pane.resize(560, 900);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        const QStringList expected{
            "# Connecting",
            "Open new connections in | <New window>",
            "SSH keys for new servers | <Default>",
            "Keep connections alive | <Every 30 seconds>",
            "Ask before quitting with open terminals | on",
            "Reopen the terminals of last time | on",
            "Ask before pasting more than one line | on",
            "Show whether servers are reachable | on",
            "Reconnect automatically | off",
            "-- Reconnecting only happens when the connection drops, not when you log out "
            "yourself.",
            "# Terminal",
            "Cursor | <Block, blinking>",
            "Scrollback | <10000 lines>",
            "Open links | <With Ctrl-click>",
            "Copy on select | off",
            "Use Alt as Meta key | on",
            "Pass the mouse to programs (htop, vim) | on",
            "Ctrl+Shift+Z undoes and Ctrl+Shift+Backspace clears the command line | on",
            "-- With Alt as Meta, Alt-B and the like work in the shell, but Alt doesn't type "
            "characters. In some programs, such as nano, Ctrl+Shift+Z and Ctrl+Shift+Backspace "
            "do something else.",
            "# Passwords and Snippets",
            "Ask which password at a password prompt | on",
            "Press Return after a password | on",
            "Press Return after a snippet | off",
            "-- A password is only filled in at a password prompt. A snippet without Return can "
            "be checked first.",
            "# Notifications",
            "Bell | <Sound>",
            "Notify on a bell | on",
            "Notify when the server asks for it | on",
            "Only when you're not looking at that window | on",
            "-- Let the server send a notification when something is done, for example: make; "
            "printf '\\e]9;Done\\a'",
            "# Sessions",
            "Save every session | off",
            "-- You can also save a single session with File → Save Output (Ctrl+Shift+S). Saved "
            "sessions also contain color codes; read them with less -R.",
            "# Updates",
            "Check for Updates | <Never>",
            "Updates | [Check Now]",
            "-- This version doesn't check for updates.",
        };
        // Compares the whole list, so a missing, added or moved row fails too. "Wait", "Attempts"
        // and "Folder" are absent because their switches are off by default.
        QCOMPARE(outline(pane), expected);

        // The dependent rows come with their switches, showing their defaults.
        act(pane.findChild<QWidget *>(QStringLiteral("autoReconnect")), QStringLiteral("click"));
        act(pane.findChild<QWidget *>(QStringLiteral("logSessions")), QStringLiteral("click"));
        const QStringList lines = outline(pane);
        // Gives the line that follows the named one. If that line is missing, indexOf() returns -1
        // and the first line of the pane comes back, which matches none of the expected rows, so
        // the comparison fails.
        const auto after = [&lines](const char *line) {
            return lines.value(lines.indexOf(QString::fromUtf8(line)) + 1);
        };
        QCOMPARE(after("Reconnect automatically | on"), QStringLiteral("Wait | 5 seconds"));
        QCOMPARE(after("Wait | 5 seconds"), QStringLiteral("Attempts | 5 times"));
        QCOMPARE(after("Save every session | on"),
                 QStringLiteral("Folder | ~/Documents/Quillmere | [Choose…]"));
        // Two rows for reconnecting and one for the folder are new. The two switches change their
        // text from "off" to "on" but keep their lines, so nothing else may have come or gone.
        QCOMPARE(lines.size(), expected.size() + 3);
        // Updates can't be checked by this build: both controls wait for a check to be possible.
        QVERIFY(!pane.findChild<QWidget *>(QStringLiteral("updateSchedule"))->isEnabled());
        QVERIFY(!pane.findChild<QWidget *>(QStringLiteral("checkNow"))->isEnabled());
    }

    // Each control: what it shows for what is stored (the product's defaults, or a value
    // stored before), what the user's actions store, and that a value written elsewhere
    // shows at once.
    void controls_data()
    {
        QTest::addColumn<Given>("given");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("stored");

        const Given none;
        // "Wait" and "Attempts" are hidden while reconnecting is off, and controls() requires a
        // visible widget, so their rows preset the switch.
        const Given reconnecting{{"autoReconnect", true}};
        // Takes the list by value and returns the extended copy, so "none" and "reconnecting" stay
        // as they are for the rows that follow.
        const auto with = [](Given given, const char *key, const QVariant &value) {
            given.append({QString::fromLatin1(key), value});
            return given;
        };
        // The picker shows a label but stores a word of its own: "New tab" is stored as "tab". The
        // last column is always the stored text, not the label.
        QTest::newRow("open in") << none << "openIn"
                                 << "Open new connections in | <New window>"
                                 << QStringList{"New tab"} << "tab";
        QTest::newRow("agent") << none << "defaultAgent"
                               << "SSH keys for new servers | <Default>" << QStringList{"1Password"}
                               << "1password";
        // The "Secretive" row exists only while that value is stored. Choosing another agent
        // therefore also removes the row that was current.
        QTest::newRow("agent Secretive, then another")
            << with(none, "defaultAgent", "secretive") << "defaultAgent"
            << "SSH keys for new servers | <Secretive>" << QStringList{"Keyring"} << "keychain";
        // Off is stored as the number 0, read back here as text like every other value.
        QTest::newRow("keep alive off")
            << none << "keepAlive"
            << "Keep connections alive | <Every 30 seconds>" << QStringList{"Off"} << "0";
        QTest::newRow("keep alive 120") << none << "keepAlive"
                                        << "Keep connections alive | <Every 30 seconds>"
                                        << QStringList{"Every 120 seconds"} << "120";
        // 45 is not among the choices, so the picker has no current row. It must neither jump to a
        // near value nor show the default; only the user's choice replaces the 45 with 60.
        QTest::newRow("keep alive 45 until chosen")
            << with(none, "keepAlive", 45) << "keepAlive"
            << "Keep connections alive | <>" << QStringList{"Every 60 seconds"} << "60";
        // The same value without any action: opening the pane alone must not replace 45 with one
        // of the listed intervals.
        QTest::newRow("keep alive 45 kept")
            << with(none, "keepAlive", 45) << "keepAlive"
            << "Keep connections alive | <>" << QStringList() << "45";
        QTest::newRow("confirm quit")
            << none << "confirmQuit"
            << "Ask before quitting with open terminals | on" << QStringList{"click"} << "false";
        QTest::newRow("restore windows")
            << none << "restoreWindows"
            << "Reopen the terminals of last time | on" << QStringList{"click"} << "false";
        QTest::newRow("multiline paste")
            << none << "askMultilinePaste"
            << "Ask before pasting more than one line | on" << QStringList{"click"} << "false";
        QTest::newRow("status") << none << "showStatus"
                                << "Show whether servers are reachable | on" << QStringList{"click"}
                                << "false";
        QTest::newRow("reconnect")
            << none << "autoReconnect"
            << "Reconnect automatically | off" << QStringList{"click"} << "true";
        // Each step changes the value by one, so two steps up turn 5 into 7.
        QTest::newRow("wait up") << reconnecting << "reconnectDelay"
                                 << "Wait | 5 seconds" << QStringList{"up", "up"} << "7";
        // The first step reaches 60 and the second has no effect, where an unlimited stepper would
        // end at 61.
        QTest::newRow("wait stops at 60")
            << with(reconnecting, "reconnectDelay", 59) << "reconnectDelay"
            << "Wait | 59 seconds" << QStringList{"up", "up"} << "60";
        // The first step goes from 2 to 1 and the second stays there, so the wait can't reach 0
        // through the buttons.
        QTest::newRow("wait stops at 1")
            << with(reconnecting, "reconnectDelay", 2) << "reconnectDelay"
            << "Wait | 2 seconds" << QStringList{"down", "down"} << "1";
        // A stored 0 is shown as it is, not corrected. After one step down and one up the value is
        // 1, the lowest allowed. Had the step down already pulled it to 1, the step up would have
        // made it 2.
        QTest::newRow("wait below the range")
            << with(reconnecting, "reconnectDelay", 0) << "reconnectDelay"
            << "Wait | 0 seconds" << QStringList{"down", "up"} << "1";
        // The mirror case at the upper end: 500 is shown unchanged, and a step up followed by one
        // down gives 60. If the step up had set 60, the step down would have ended at 59.
        QTest::newRow("wait above the range")
            << with(reconnecting, "reconnectDelay", 500) << "reconnectDelay"
            << "Wait | 500 seconds" << QStringList{"up", "down"} << "60";
        // Attempts have a limit of their own, 20 instead of 60: 19 goes to 20 and stays there.
        QTest::newRow("attempts stop at 20")
            << with(reconnecting, "reconnectAttempts", 19) << "reconnectAttempts"
            << "Attempts | 19 times" << QStringList{"up", "up"} << "20";
        QTest::newRow("attempts stop at 1")
            << with(reconnecting, "reconnectAttempts", 2) << "reconnectAttempts"
            << "Attempts | 2 times" << QStringList{"down", "down"} << "1";
        QTest::newRow("cursor") << none << "cursorStyle"
                                << "Cursor | <Block, blinking>" << QStringList{"Bar"}
                                << "steadyBar";
        // An unknown word behaves like an unlisted number: no row is current, and the word stays
        // stored until the user chooses something.
        QTest::newRow("cursor unknown") << with(none, "cursorStyle", "bogus") << "cursorStyle"
                                        << "Cursor | <>" << QStringList() << "bogus";
        QTest::newRow("scrollback")
            << none << "scrollback"
            << "Scrollback | <10000 lines>" << QStringList{"100000 lines"} << "100000";
        QTest::newRow("links off")
            << none << "links"
            << "Open links | <With Ctrl-click>" << QStringList{"Off"} << "off";
        // The label and the stored word differ most here: "With a click" is stored as "hover".
        QTest::newRow("links hover")
            << none << "links"
            << "Open links | <With Ctrl-click>" << QStringList{"With a click"} << "hover";
        QTest::newRow("copy on select") << none << "copyOnSelect"
                                        << "Copy on select | off" << QStringList{"click"} << "true";
        // A text that is no flag shows the default of this switch, which is off, and stays stored
        // as long as nobody clicks.
        QTest::newRow("copy on select, not a flag")
            << with(none, "copyOnSelect", "maybe") << "copyOnSelect"
            << "Copy on select | off" << QStringList() << "maybe";
        // Here the default is on, so the same text shows as on. This tells a fallback to the
        // setting's default from a fallback to plain false. The click then turns off what was
        // shown and stores "false".
        QTest::newRow("meta, not a flag")
            << with(none, "optionAsMeta", "maybe") << "optionAsMeta"
            << "Use Alt as Meta key | on" << QStringList{"click"} << "false";
        QTest::newRow("mouse") << none << "mouseReporting"
                               << "Pass the mouse to programs (htop, vim) | on"
                               << QStringList{"click"} << "false";
        QTest::newRow("shortcuts")
            << none << "macShortcuts"
            << "Ctrl+Shift+Z undoes and Ctrl+Shift+Backspace clears the command line | on"
            << QStringList{"click"} << "false";
        QTest::newRow("ask password")
            << none << "askPassword"
            << "Ask which password at a password prompt | on" << QStringList{"click"} << "false";
        QTest::newRow("password enter")
            << none << "passwordEnter"
            << "Press Return after a password | on" << QStringList{"click"} << "false";
        QTest::newRow("snippet enter")
            << none << "snippetEnter"
            << "Press Return after a snippet | off" << QStringList{"click"} << "true";
        QTest::newRow("bell") << none << "bellStyle"
                              << "Bell | <Sound>" << QStringList{"Nothing"} << "none";
        QTest::newRow("notify bell") << none << "notifyBell"
                                     << "Notify on a bell | on" << QStringList{"click"} << "false";
        QTest::newRow("notify server")
            << none << "notifyServer"
            << "Notify when the server asks for it | on" << QStringList{"click"} << "false";
        QTest::newRow("only away") << none << "notifyOnlyAway"
                                   << "Only when you're not looking at that window | on"
                                   << QStringList{"click"} << "false";
        QTest::newRow("log sessions")
            << none << "logSessions"
            << "Save every session | off" << QStringList{"click"} << "true";
    }
    // Runs one table row through four stages: showing the stored value, leaving the settings
    // untouched by that, storing what the actions do, and following a write from outside.
    void controls()
    {
        QFETCH(Given, given);
        QFETCH(QString, control);
        QFETCH(QString, before);
        QFETCH(QStringList, actions);
        QFETCH(QString, stored);

        Defaults &settings = defaults();
        for (const auto &[key, value] : given)
            settings.set(key, value);
        // Both are read before the pane exists. Whether the key is present is kept apart from its
        // text, so that a pane writing a default back would be noticed even if the text stayed the
        // same.
        const bool had = settings.contains(control);
        const QString text = settings.string(control);
        Updates updates([](bool) {}, settings, noFeed());
        GeneralPane pane(settings, updates);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        // The object name of each control equals its settings key, so the one column "control"
        // serves for finding the widget and for reading the value.
        auto *widget = pane.findChild<QWidget *>(control);
        QVERIFY(widget);
        QVERIFY(widget->isVisible());
        QCOMPARE(titled(widget), before);
        // Showing stores nothing.
        QCOMPARE(settings.contains(control), had);
        QCOMPARE(settings.string(control), text);

        for (const QString &action : std::as_const(actions))
            act(widget, action);
        QCOMPARE(settings.string(control), stored);
        // The value must also be found through the reopened settings, not only through the object
        // that the pane writes to.
        QCOMPARE(m_settings->reopen().string(control), stored);

        // The value before, written elsewhere, shows again.
        const auto old = std::find_if(given.cbegin(), given.cend(), [&control](const auto &each) {
            return each.first == control;
        });
        // A control whose key wasn't preset goes back to its default by removing the key. In "wait
        // up" only autoReconnect was given, so reconnectDelay is removed and the text must return
        // from 7 to 5 seconds. In "wait stops at 60" the 59 is written again.
        if (old == given.cend())
            settings.remove(control);
        else
            settings.set(control, old->second);
        // There is no wait before this comparison, so the pane has to follow the change within the
        // call that writes it.
        QCOMPARE(titled(widget), before);
    }

    // The agents: four rows, never the custom agent; Secretive only while it is stored.
    void agentRows()
    {
        Defaults &settings = defaults();
        settings.set(Settings::DefaultAgent, QStringLiteral("custom"));
        Updates updates([](bool) {}, settings, noFeed());
        GeneralPane pane(settings, updates);
        auto *box = pane.findChild<QComboBox *>(QStringLiteral("defaultAgent"));
        // Reads the rows anew on each call, since the stored agent changes them while the pane is
        // open.
        const auto rows = [box] {
            QStringList labels;
            for (int i = 0; i < box->count(); ++i)
                labels.append(box->itemText(i));
            return labels;
        };
        const QStringList four{"Default", "Keyring", "1Password", "Bitwarden"};
        QCOMPARE(rows(), four);
        // The custom agent can be stored but has no row. The picker then shows none instead of
        // claiming another agent is in use.
        QCOMPARE(box->currentIndex(), -1);
        // Written after the pane was built. The box pointer is kept throughout, so the pane must
        // change the rows of the same box and not replace it.
        settings.set(Settings::DefaultAgent, QStringLiteral("secretive"));
        QCOMPARE(rows(), four + QStringList{"Secretive"});
        QCOMPARE(box->currentText(), QStringLiteral("Secretive"));
        // Once another agent is stored the extra row goes, and the current row must be right after
        // the rows have changed.
        settings.set(Settings::DefaultAgent, QStringLiteral("bitwarden"));
        QCOMPARE(rows(), four);
        QCOMPARE(box->currentText(), QStringLiteral("Bitwarden"));
    }

    // "Wait" and "Attempts" follow "Reconnect automatically", "Folder" follows "Save every
    // session"; hidden, they keep their values.
    void subRowsFollowTheirSwitches_data()
    {
        // The values differ from the defaults of 5 seconds, 5 times and ~/Documents/Quillmere, so
        // a row that fell back to its default on being shown would be noticed.
        QTest::addColumn<QString>("toggle");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("wait") << "autoReconnect"
                              << "reconnectDelay" << QVariant(12) << "12 seconds";
        QTest::newRow("attempts") << "autoReconnect"
                                  << "reconnectAttempts" << QVariant(3) << "3 times";
        QTest::newRow("folder") << "logSessions"
                                << "logDirectory" << QVariant("/var/log/q") << "/var/log/q";
    }
    void subRowsFollowTheirSwitches()
    {
        QFETCH(QString, toggle);
        QFETCH(QString, control);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        Defaults &settings = defaults();
        settings.set(control, value);
        Updates updates([](bool) {}, settings, noFeed());
        GeneralPane pane(settings, updates);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        auto *widget = pane.findChild<QWidget *>(control);
        auto *toggleBox = pane.findChild<QWidget *>(toggle);
        // Both switches are off by default, so the row starts hidden even though a value is stored
        // for it.
        QVERIFY(!widget->isVisible());
        act(toggleBox, QStringLiteral("click"));
        QVERIFY(widget->isVisible());
        // The value was stored while the row was hidden, so it has to be right as soon as the row
        // appears.
        QCOMPARE(shown(widget), text);
        act(toggleBox, QStringLiteral("click"));
        QVERIFY(!widget->isVisible());
        // Turned on elsewhere, the row shows too.
        settings.set(toggle, true);
        QVERIFY(widget->isVisible());
        settings.set(toggle, false);
        QVERIFY(!widget->isVisible());
        // By now the row has been shown and hidden twice, by clicks and by writes from outside.
        // None of that may have touched its value.
        QCOMPARE(m_settings->reopen().value(control), value);
    }

    // A folder of any length and with any characters shows on one line, its end kept, as
    // plain text, with the whole path in the tooltip.
    void folderShowsOneLine()
    {
        // The head is long enough to need shortening at this width. The tail holds markup, a line
        // break, a carriage return, a tab, an escape sequence and U+202E, which reverses the
        // direction of the text after it.
        const QString path = QStringLiteral("/srv/") + QString(300, QLatin1Char('x')) +
                             QStringLiteral("/<b>bold</b>\n\r\t\x1b[31m\u202Eevil/end");
        Defaults &settings = defaults();
        // The folder row only shows while sessions are saved, and the widths checked below need a
        // label that is visible and laid out.
        settings.set(Settings::LogSessions, true);
        settings.set(Settings::LogDirectory, path);
        Updates updates([](bool) {}, settings, noFeed());
        GeneralPane pane(settings, updates);
        pane.resize(560, 600);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        auto *label = pane.findChild<HeadElidedLabel *>(QStringLiteral("logDirectory"));
        QCOMPARE(label->fullText(), path);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        const QString line = label->text();
        // The ellipsis stands at the start because the end of a path says more about the folder
        // than its beginning.
        QVERIFY(line.startsWith(QChar(0x2026)));
        QVERIFY(line.endsWith(QStringLiteral("evil/end")));
        // No control character may remain, since a line break would add a line, and no U+202E
        // either, since it would make "evil/end" read backwards.
        for (const QChar c : line)
            QVERIFY2(c.unicode() >= 0x20 && c.unicode() != 0x202E, qPrintable(line));
        QVERIFY(label->width() <= label->parentWidget()->width());
        // Measures the text itself: a label within its parent could still cut off a line that is
        // too long for it.
        QVERIFY(label->fontMetrics().horizontalAdvance(line) <= label->contentsRect().width());
        // The whole path, its markup as text.
        QTextDocument tip;
        tip.setHtml(label->toolTip());
        // The first 305 characters are "/srv/" with 5 and the run of x with 300. They end just
        // before the special characters, so the test doesn't fix how the tooltip shows those.
        QVERIFY(tip.toPlainText().startsWith(path.left(305)));
        // The tooltip is read as HTML here, so the tags only survive as text if they were escaped.
        QVERIFY(tip.toPlainText().contains(QStringLiteral("/<b>bold</b>")));
        QVERIFY(tip.toPlainText().endsWith(QStringLiteral("evil/end")));
        // The cleaning concerns only what is shown; the stored path keeps every character.
        QCOMPARE(settings.string(Settings::LogDirectory), path);
    }

    // The folder chooser: folders only, starting in the stored folder (or the nearest one
    // above it that exists); a folder in the home folder is stored with "~".
    void chooseFolder_data()
    {
        // HOME and OUT stand for temporary folders whose paths are known only when a row runs. The
        // test function puts the real paths in.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expected");
        QTest::newRow("in home") << "~/logs"
                                 << "HOME/logs"
                                 << "HOME/sessions"
                                 << "~/sessions";
        QTest::newRow("outside home") << "~/logs"
                                      << "HOME/logs"
                                      << "OUT"
                                      << "OUT";
        // An empty choice means that the dialog is cancelled, which must leave the stored folder
        // alone.
        QTest::newRow("cancelled") << "~/logs"
                                   << "HOME/logs"
                                   << ""
                                   << "~/logs";
        // Neither "new" nor "deeper" exists, so the dialog starts two levels up, in "logs".
        // Choosing that folder stores "~/logs".
        QTest::newRow("not made yet") << "~/logs/new/deeper"
                                      << "HOME/logs"
                                      << "HOME/logs"
                                      << "~/logs";
        // The home folder itself is shortened to a bare "~", without a slash.
        QTest::newRow("absolute") << "OUT"
                                  << "OUT"
                                  << "HOME"
                                  << "~";
    }
    void chooseFolder()
    {
        QFETCH(QString, stored);
        QFETCH(QString, start);
        QFETCH(QString, chosen);
        QFETCH(QString, expected);
        QTemporaryDir home;
        QTemporaryDir outside;
        QVERIFY(home.isValid() && outside.isValid());
        // Only these two folders are made. The row "not made yet" relies on nothing existing below
        // "logs".
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("logs")));
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("sessions")));
        const QByteArray oldHome = qgetenv("HOME");
        // Has to come before the pane is built, so that "~" means the temporary folder and not the
        // home of whoever runs the test.
        qputenv("HOME", home.path().toLocal8Bit());
        // A failing QVERIFY returns from the function at once, so a guard puts HOME back on every
        // way out. Declared after the temporary folders, it runs before they are removed.
        const auto restore = qScopeGuard([&oldHome] { qputenv("HOME", oldHome); });
        // Takes its text by value because replace() changes the string in place.
        const auto real = [&](QString text) {
            return text.replace(QStringLiteral("HOME"), home.path())
                .replace(QStringLiteral("OUT"), outside.path());
        };

        Defaults &settings = defaults();
        settings.set(Settings::LogSessions, true);
        settings.set(Settings::LogDirectory, real(stored));
        Updates updates([](bool) {}, settings, noFeed());
        GeneralPane pane(settings, updates);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));

        bool answered = false;
        // Queued before the click, because the click opens the dialog and goes on only after it
        // has closed. The function runs meanwhile, inside the dialog's event loop.
        QTimer::singleShot(0, &pane, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            // Returns only from this function, not from the test. "answered" then stays false and
            // the check after the click reports it.
            QVERIFY(dialog);
            answered = true;
            QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
            QVERIFY(dialog->testOption(QFileDialog::ShowDirsOnly));
            QCOMPARE(dialog->directory().absolutePath(), real(start));
            if (chosen.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(real(chosen));
                // QFileDialog makes accept() protected while QDialog has it public, so the call
                // goes through the base class. It is virtual, so the file dialog's own version
                // still runs.
                static_cast<QDialog *>(dialog)->accept();
            }
        });
        QTest::mouseClick(pane.findChild<QPushButton *>(QStringLiteral("chooseLogDirectory")),
                          Qt::LeftButton);
        // Without this check a click that opened no dialog would pass in the row "cancelled",
        // where the stored folder stays the same anyway.
        QVERIFY(answered);
        QCOMPARE(settings.string(Settings::LogDirectory), real(expected));
    }

    // With an update feed: the controls are enabled, the other footnote shows, and the line
    // under "Updates" says when the last check was, following a check made now.
    void updatesWithAFeed()
    {
        HttpResponder server;
        QVERIFY(server.listen());
        HttpResponder::Response current;
        // The feed names version 1.0, the same as currentVersion below, so the check finds nothing
        // newer to offer.
        current.body = R"({"version": "1.0", "build": "1", "page": "https://example.org/get"})";
        server.serve(QStringLiteral("/feed"), current);
        Defaults &settings = defaults();
        // Stored before Updates is built, so the pane starts with "Last checked 2 days ago" and
        // the check made later has a text to change.
        settings.set(Settings::UpdaterLastCheck,
                     QDateTime::currentDateTimeUtc().addDays(-2).toString(Qt::ISODate));
        Updater::Options options;
        options.feed = server.url(QStringLiteral("/feed"));
        options.currentVersion = QStringLiteral("1.0");
        Updates updates([](bool) {}, settings, options);
        GeneralPane pane(settings, updates);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));

        auto *schedule = pane.findChild<QComboBox *>(QStringLiteral("updateSchedule"));
        auto *checkNow = pane.findChild<QPushButton *>(QStringLiteral("checkNow"));
        auto *lastChecked = pane.findChild<QLabel *>(QStringLiteral("lastChecked"));
        QTRY_VERIFY(schedule->isEnabled());
        QVERIFY(checkNow->isEnabled());
        // Takes everything from the header to the end, which works because "Updates" is the last
        // section.
        const auto updatesSection = [&pane] {
            const QStringList lines = outline(pane);
            return lines.mid(lines.indexOf(QStringLiteral("# Updates")));
        };
        // The new footnote shows at the next turn of the event loop.
        QTRY_COMPARE(updatesSection(),
                     QStringList({"# Updates", "Check for Updates | <Never>",
                                  "Updates | Last checked 2 days ago | [Check Now]",
                                  "-- When checking, only Quillmere's version is sent, nothing "
                                  "else."}));

        choose(schedule, QStringLiteral("Every Week"));
        QCOMPARE(settings.string(Settings::Schedule), QStringLiteral("weekly"));
        // The choice has to reach the updater as well as the settings; a stored word alone
        // wouldn't start any check.
        QVERIFY(updates.controller().updater().automaticallyChecksForUpdates());
        // Chosen elsewhere (the menu bar shares the module).
        updates.setSchedule(UpdateSchedule::AtStart);
        // The schedule was changed through the module and not through the picker, which still has
        // to show it.
        QCOMPARE(schedule->currentText(), QStringLiteral("At Every Start"));

        // The pane gives no sign of having asked the server, so the requests for the feed are
        // counted there, and one click must cause exactly one.
        QTest::mouseClick(checkNow, Qt::LeftButton);
        QTRY_COMPARE(server.requests(QStringLiteral("/feed")), 1);
        // Said when it ended: now, or a few seconds ago on a slow machine.
        const QRegularExpression justNow(QStringLiteral("^Last checked (now|\\d+ seconds? ago)$"));
        // Polled, because the answer arrives later through the event loop. The old text "Last
        // checked 2 days ago" doesn't match the pattern, so only a finished check ends the wait.
        QTRY_VERIFY2(justNow.match(lastChecked->text()).hasMatch(),
                     qPrintable(lastChecked->text()));
        // The button may be disabled while a check runs, and it has to be usable again afterwards.
        QTRY_VERIFY(checkNow->isEnabled());
    }

private:
    // Usable only between init() and cleanup(), as m_settings is null outside of them. The
    // reference ends with the test, so a test must not keep it.
    Defaults &defaults() { return m_settings->defaults(); }

    // Kept apart from m_settings and alive for the whole run, because the language is installed
    // once while the other settings are replaced for each test.
    TempSettings m_language;
    std::unique_ptr<TempSettings> m_settings;
};

QTEST_MAIN(TestGeneralPane)
#include "tst_generalpane.moc"
