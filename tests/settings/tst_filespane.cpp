/*
 * Drives the real file settings pane as a user would, by clicks, picks and key presses, and
 * compares what it shows with what ends up in the settings. Each test gets a fresh store from
 * init(), writes any starting values, opens the pane with shownPane() and then acts on controls
 * found by object name. Stored results are read through reopen() or settings(), and the visible
 * state through PaneOutline. Several tests also write to the settings while the pane is open,
 * since it has to follow changes made elsewhere.
 */
#include "PaneOutline.h"
#include "SettingActions.h"
#include "TempSettings.h"
#include "files/FileColumns.h"
#include "files/FilesSettings.h"
#include "kit/AppLanguage.h"
#include "kit/ui/SubSetting.h"
#include "platform/Defaults.h"
#include "platform/NotificationHub.h"
#include "platform/TildePath.h"
#include "settings/ui/FilesPane.h"
#include "transfers/TransferLog.h"
#include "transfers/TransferSettings.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

using Given = QList<QPair<QString, QVariant>>;

// Searches all descendants of the pane for one with both this object name and type T. If there is
// none, it warns with the name and returns null.
template <typename T> T *control(QWidget &pane, const QString &name)
{
    auto *found = pane.findChild<T *>(name);
    if (!found)
        qWarning("no control %s", qPrintable(name));
    return found;
}

} // namespace

class TestFilesPane : public QObject {
    Q_OBJECT
    std::unique_ptr<TempSettings> m_settings;
    // Kept apart from m_settings, which is replaced for each test: the store given to
    // AppLanguage::install() lives as long as the test object.
    TempSettings m_language;

    // Valid only between init() and cleanup(), while m_settings holds a store.
    Defaults &settings() { return m_settings->defaults(); }

    // Values that the pane should start with must be stored before this call. It has to be really
    // shown, because isVisible() is false for children of a hidden window and typing needs a field
    // that can take focus. A timeout is only a warning here, as QVERIFY returns without a value
    // and so can't be used in a function that returns one. Callers hold the pane in a local
    // variable, so it is destroyed before cleanup() deletes the settings it works on.
    std::unique_ptr<FilesPane> shownPane()
    {
        auto pane = std::make_unique<FilesPane>(settings());
        pane->resize(560, 1100);
        pane->show();
        if (!QTest::qWaitForWindowExposed(pane.get()))
            qWarning("pane not shown");
        return pane;
    }

private Q_SLOTS:
    // Runs once, before the first test, so the panes are built with an English locale and English
    // texts whatever the machine uses.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        AppLanguage::install(m_language.defaults());
    }
    // Qt Test calls this before each test function and again before each data row, so no row
    // inherits values from the one before.
    void init() { m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults); }
    void cleanup() { m_settings.reset(); }

    // A fresh settings file: every section with its defaults and texts.
    void sections()
    {
        auto pane = shownPane();
        // In the outline "#" starts a section, "--" a note, angle brackets hold a picker's current
        // choice and square brackets a button. Rows appear in the pane's order, so moving a
        // setting changes this list as well as adding one.
        const QStringList expected{
            "# File Panel",
            "New windows open with | <The terminal>",
            "Terminal and Files | <Files right of the terminal>",
            "Files on this computer | <Next to the server's files>",
            "Open in | <The terminal's folder>",
            "Show hidden files | Local: off | Server: off",
            "Folders first | Local: on | Server: on",
            "Show the Permissions column | Local: off | Server: off",
            "Double-clicking a file on the server | <Downloads it>",
            "-- Ctrl+Alt+Shift+F shows the files, Ctrl+Alt+F the terminal with the files next to "
            "it. Press it again to go back.",
            "# Downloads and Uploads",
            "Ask where to save each download | off",
            "Folder | " + settings().get(Settings::FilesDownloadFolder) + " | [Choose…]",
            "Show downloads in the file manager | off",
            "Keep the modification dates (and permissions) of transferred files | on",
            "Ask before deleting on the server | on",
            "-- The files on this computer start in this folder. Downloads go to the folder open "
            "there.",
            "# Transfers",
            "Transfers at the same time | <2>",
            "When a file is already there | <Ask>",
            "Speed limit | (None) | KB/s",
            "Keep a log of transfers in a file | off",
            "-- With Ask, an upload asks first; a download is then saved next to the file that's "
            "there, with a number added to its name. Leave the speed limit empty for no limit; it "
            "holds for all transfers together. What isn't done when you quit Quillmere comes "
            "back, stopped, the next time you open that server's files.",
            "# Filename Filters",
            "Skip names | (.git, node_modules, *.log)",
            "Hide filtered items in the lists | off",
            "-- Separate names with commas; * stands for any text. A name with a slash, such as "
            "public/uploads, is a path from the folder you synchronize; the lists don't hide "
            "those. Synchronize leaves what matches alone on both sides: it isn't copied or "
            "deleted, nor is a folder it's in deleted.",
        };
        QCOMPARE(PaneOutline::outline(*pane), expected);
        // The folder's row above is built from the setting itself, so this separately checks that
        // the default is written in the short form relative to the home folder.
        QVERIFY(settings().get(Settings::FilesDownloadFolder).startsWith(QLatin1Char('~')));

        // The log row comes with its switch and shows where the log is.
        SettingActions::act(control<QWidget>(*pane, "filesLogTransfers"), "click");
        const QStringList lines = PaneOutline::outline(*pane);
        QCOMPARE(lines.value(lines.indexOf("Keep a log of transfers in a file | on") + 1),
                 "File | " + TildePath::abbreviate(TransferLog::filePath()) +
                     " | [Show in File Manager]");
        auto *field = control<QLineEdit>(*pane, "filesSpeedLimit");
        // alignment() also carries vertical flags; the mask leaves the horizontal part to compare.
        QCOMPARE(field->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(field->width(), 80);
    }

    // Pickers and switches store the user's choice, and show a value written elsewhere.
    void controls_data()
    {
        // "action" is either "click" for a checkbox or the label to pick. "stored" is what that
        // must leave under "key", and "shown" is how the control looks after "elsewhere" has been
        // written behind its back.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("elsewhere");
        QTest::addColumn<QString>("shown");
        QTest::newRow("side") << "filesSide"
                              << "Files left of the terminal"
                              << "filesSide" << QVariant("left") << QVariant("right")
                              << "<Files right of the terminal>";
        // A stored value that matches no choice leaves the picker with nothing selected, shown as
        // "<>", rather than falling back to another entry.
        QTest::newRow("local") << "filesLocal"
                               << "Not shown"
                               << "filesLocal" << QVariant("off") << QVariant("bogus") << "<>";
        QTest::newRow("transfers")
            << "filesSimultaneous"
            << "6"
            << "filesSimultaneous" << QVariant("6") << QVariant("3") << "<3>";
        QTest::newRow("existing") << "filesExisting"
                                  << "Replace if the size differs"
                                  << "filesExisting" << QVariant("size") << QVariant("skip")
                                  << "<Skip>";
        QTest::newRow("double-click") << "filesDoubleClick"
                                      << "Opens it in its own app"
                                      << "filesDoubleClick" << QVariant("app") << QVariant("edit")
                                      << "<Opens it in Quillmere's editor>";
        QTest::newRow("hidden, local")
            << "filesHiddenMac"
            << "click"
            << "filesHiddenMac" << QVariant("true") << QVariant(false) << "Local: off";
        // This switch is on by default, so one click stores false, the reverse of the row before.
        // Writing true must then turn it on again.
        QTest::newRow("folders first, server")
            << "filesFoldersFirstServer"
            << "click"
            << "filesFoldersFirstServer" << QVariant("false") << QVariant(true) << "Server: on";
    }
    void controls()
    {
        QFETCH(QString, control);
        QFETCH(QString, action);
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, elsewhere);
        QFETCH(QString, shown);
        auto pane = shownPane();
        // The leading :: is needed because QFETCH has declared a local string named control, which
        // hides the function template.
        QWidget *widget = ::control<QWidget>(*pane, control);
        QVERIFY(widget);
        SettingActions::act(widget, action);
        // Compared as text, so booleans and numbers match rows written as "true" or "6" whichever
        // type comes back.
        QCOMPARE(m_settings->reopen().object(key).toString(), stored.toString());
        settings().set(key, elsewhere);
        QCOMPARE(PaneOutline::shown(widget), shown);
    }

    // Each side's checkbox changes only the permissions column of its own layout.
    void permissionsColumn_data()
    {
        QTest::addColumn<QString>("side");
        QTest::addColumn<QByteArray>("before");
        QTest::newRow("server, nothing stored") << "filesColumnsServer" << QByteArray();
        // A layout with its own order, a width and two more hidden columns shows that a click
        // takes out "permissions" alone: owner and group stay hidden, and the name column keeps
        // its 222.
        QTest::newRow("local, a layout with widths")
            << "filesColumnsMac"
            << QByteArray(R"({"order":["size","name","modified","permissions","owner","group"],)"
                          R"("hidden":["owner","group","permissions"],"widths":{"name":222}})");
    }
    // Clicks the box twice. The expected layout starts from the same bytes that were stored and
    // gets the same two changes, so anything else the pane altered shows up as a difference.
    void permissionsColumn()
    {
        QFETCH(QString, side);
        QFETCH(QByteArray, before);
        const QString other = side == QLatin1String("filesColumnsMac")
                                  ? QStringLiteral("filesColumnsServer")
                                  : QStringLiteral("filesColumnsMac");
        // An empty array means that the key is left out, not that empty data is stored.
        if (!before.isEmpty())
            settings().setData(side, before);
        auto pane = shownPane();
        auto *box = control<QCheckBox>(*pane, side);
        QVERIFY(!box->isChecked());
        SettingActions::act(box, "click");
        Defaults &read = m_settings->reopen();
        // The other side's key must not even exist: writing its unchanged default there would fail
        // this too.
        QVERIFY(!read.contains(other));
        FileColumns::Layout expected = FileColumns::layout(before);
        expected.setHidden(QStringLiteral("permissions"), false);
        // Parsed layouts are compared, not bytes, so the way the JSON is written may change
        // freely.
        QCOMPARE(FileColumns::layout(read.data(side)), expected);
        QVERIFY(FileColumns::permissions(read.data(side)));
        SettingActions::act(box, "click");
        expected.setHidden(QStringLiteral("permissions"), true);
        QCOMPARE(FileColumns::layout(settings().data(side)), expected);
        QVERIFY(!pane->findChild<QCheckBox *>(other)->isChecked());
    }

    // What the user types into the speed limit field, and what is stored.
    void speedLimit_data()
    {
        // "clear" says whether the field is emptied by keyboard before "typed" goes in. With it
        // false, the typed text is added after what is already there.
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("after");
        QTest::addColumn<QString>("shownAfter");
        QTest::newRow("500") << QVariant() << "(None)" << false << "500" << QVariant("500")
                             << "500";
        QTest::newRow("emptied removes")
            << QVariant("500") << "500" << true << "" << QVariant() << "(None)";
        QTest::newRow("no grouping")
            << QVariant("1234567") << "1234567" << true << "12" << QVariant("12") << "12";
        // Typed after "20", the letters must neither stay in the field nor cost the stored number.
        QTest::newRow("letters keep the number")
            << QVariant("20") << "20" << false << "kb" << QVariant("20") << "20";
        // Return in an untouched field must not count as clearing it. The field is empty here as
        // in "emptied removes", but there the user deleted a number, and here the stored text has
        // to survive.
        QTest::newRow("a stored text that is no number shows None and stays")
            << QVariant("quick") << "(None)" << false << "" << QVariant("quick") << "(None)";
        QTest::newRow("a number replaces it")
            << QVariant("quick") << "(None)" << false << "7" << QVariant("7") << "7";
    }
    void speedLimit()
    {
        QFETCH(QVariant, before);
        QFETCH(QString, shown);
        QFETCH(bool, clear);
        QFETCH(QString, typed);
        QFETCH(QVariant, after);
        QFETCH(QString, shownAfter);
        if (before.isValid())
            settings().set(Settings::FilesSpeedLimit.key, before);
        auto pane = shownPane();
        auto *field = control<QLineEdit>(*pane, "filesSpeedLimit");
        QCOMPARE(PaneOutline::shown(field), shown);
        field->setFocus();
        // Moves the cursor to the end and drops any selection that came with the focus, as
        // otherwise the first key would replace the whole text.
        field->end(false);
        if (clear) {
            field->selectAll();
            // Selecting alone changes nothing, and an empty "typed" sends no keys, so this key
            // press is what empties the field.
            QTest::keyClick(field, Qt::Key_Backspace);
        }
        QTest::keyClicks(field, typed);
        // The stored value is checked after Return, which ends the edit.
        QTest::keyClick(field, Qt::Key_Return);
        const QVariant stored = m_settings->reopen().object(Settings::FilesSpeedLimit);
        QCOMPARE(stored.isValid(), after.isValid());
        if (after.isValid())
            QCOMPARE(stored.toString(), after.toString());
        QCOMPARE(PaneOutline::shown(field), shownAfter);
    }

    // The download folder row goes only while every download asks where and there is no
    // local list.
    void folderRow()
    {
        auto pane = shownPane();
        QWidget *row = control<QWidget>(*pane, "filesDownloadFolder");
        // The named control sits inside the row; the enclosing SubSetting is what is checked for
        // being shown or hidden. The loop ends with null if there is no such parent, which the
        // next check catches.
        while (row && !qobject_cast<SubSetting *>(row))
            row = row->parentWidget();
        QVERIFY(row);
        QVERIFY(row->isVisible());
        SettingActions::act(control<QWidget>(*pane, "filesAskWhere"), "click");
        // Asking alone isn't enough to hide the row: the local list is still shown next to the
        // server's.
        QVERIFY(row->isVisible());
        SettingActions::act(control<QWidget>(*pane, "filesLocal"), "Not shown");
        QVERIFY(!row->isVisible());
        SettingActions::act(control<QWidget>(*pane, "filesLocal"), "Above the server's files");
        QVERIFY(row->isVisible());
        // Written straight to the settings instead of picked, so the row must also follow a change
        // from outside the pane.
        settings().set(Settings::FilesLocal, Settings::LocalFiles::Off);
        QVERIFY(!row->isVisible());
        // Turning the question off brings the row back although the local list is still off.
        SettingActions::act(control<QWidget>(*pane, "filesAskWhere"), "click");
        QVERIFY(row->isVisible());
        QCOMPARE(settings().get(Settings::FilesDownloadFolder).isEmpty(), false);
    }

    // Hands the folder over directly, so no dialog opens. The home folder is shortened and the
    // trailing slash dropped: with a home of /home/me, /home/me/Fetched/ is stored and shown as
    // ~/Fetched.
    void chosenDownloadFolder()
    {
        auto pane = shownPane();
        pane->setDownloadFolder(QDir::homePath() + QStringLiteral("/Fetched/"));
        QCOMPARE(m_settings->reopen().get(Settings::FilesDownloadFolder), "~/Fetched");
        QCOMPARE(PaneOutline::shown(control<QWidget>(*pane, "filesDownloadFolder")), "~/Fetched");
    }

    // The lists are told of a change of the filters only when it changes what they hide.
    void filterPosts_data()
    {
        QTest::addColumn<bool>("hiding");
        QTest::addColumn<QString>("action"); // "type:<text>", "click", "store:<text>"
        QTest::addColumn<int>("posts");
        // An empty action matches no branch below, so this row counts what opening the pane posts
        // by itself: nothing.
        QTest::newRow("first show") << true << "" << 0;
        QTest::newRow("typing with hiding off") << false << "type:*.log" << 0;
        QTest::newRow("hiding on") << false << "click" << 1;
        QTest::newRow("one more character") << true << "type:x" << 1;
        // The filter text is stored with each key press, so three characters make three posts. The
        // five typed with hiding off make none.
        QTest::newRow("each keystroke") << true << "type:abc" << 3;
        QTest::newRow("hiding off") << true << "click" << 1;
        QTest::newRow("a write elsewhere with hiding on") << true << "store:tmp" << 1;
        // ".git" is what the test stored at the start, so this write changes nothing and must not
        // post.
        QTest::newRow("the same text again") << true << "store:.git" << 0;
    }
    void filterPosts()
    {
        QFETCH(bool, hiding);
        QFETCH(QString, action);
        QFETCH(int, posts);
        settings().set(Settings::FilesFilters, QStringLiteral(".git"));
        settings().set(Settings::FilesHideFiltered, hiding);
        // Created after the starting values are written, so those don't count, but before the
        // pane, so a post made while it is being built would.
        QSignalSpy spy(&NotificationHub::instance(), &NotificationHub::nameFiltersChanged);
        auto pane = shownPane();
        auto *field = control<QLineEdit>(*pane, "filesFilters");
        QCOMPARE(field->text(), ".git");
        if (action.startsWith(QLatin1String("type:"))) {
            field->setFocus();
            field->end(false);
            // mid(5) cuts off "type:", as mid(6) below cuts off "store:".
            QTest::keyClicks(field, action.mid(5));
            QCOMPARE(settings().get(Settings::FilesFilters), ".git" + action.mid(5));
        } else if (action == QLatin1String("click")) {
            SettingActions::act(control<QWidget>(*pane, "filesHideFiltered"), "click");
            QCOMPARE(settings().get(Settings::FilesHideFiltered), !hiding);
        } else if (action.startsWith(QLatin1String("store:"))) {
            settings().set(Settings::FilesFilters, action.mid(6));
            QCOMPARE(field->text(), action.mid(6));
        }
        QCOMPARE(spy.size(), posts);
        // Gone with the pane.
        pane.reset();
        // While the pane was open, a flip of this switch posted once, as in "hiding on". With the
        // pane destroyed the count must stay, which shows that its connection to the settings
        // ended with it.
        settings().set(Settings::FilesHideFiltered, !settings().get(Settings::FilesHideFiltered));
        QCOMPARE(spy.size(), posts);
    }
};

QTEST_MAIN(TestFilesPane)
#include "tst_filespane.moc"
