/*
 * Drives the appearance pane as a user would, with clicks, keys and picker choices, and checks
 * what it shows, what it stores and what its preview draws. Each run gets new settings and a new
 * host store from init(); a test usually writes its starting values there, then opens the pane
 * with shownPane() and finds controls by object name. PaneOutline turns controls into text for
 * comparison. Changes go both ways: controls write settings, and settings written from outside
 * must reach the open pane. QTRY_ macros stand where the pane finishes its work in a later turn of
 * the event loop.
 */
#include "PaneOutline.h"
#include "SettingActions.h"
#include "TempSettings.h"
#include "kit/AppLanguage.h"
#include "kit/AppearanceSettings.h"
#include "kit/ui/ChosenFont.h"
#include "kit/ui/SubSetting.h"
#include "model/HostStore.h"
#include "model/Theme.h"
#include "platform/Defaults.h"
#include "settings/ThemeList.h"
#include "settings/ui/AppearancePane.h"
#include "settings/ui/ColorWell.h"
#include "settings/ui/ThemeEditor.h"
#include "settings/ui/ThemePreview.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontDatabase>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cmath>

namespace {

// Builds a theme whose 16 colors all differ, so that a mixed-up index shows. Red rises and blue
// falls by 15 per index, while green depends on the seed: with seed 1, color 9 has red 135, green
// 40 and blue 120, which gives "872878". The largest step, 15 * 15 = 225, still fits in two hex
// digits.
Theme theme(const QString &name, int seed = 1)
{
    QStringList ansi;
    for (int i = 0; i < 16; ++i)
        ansi.append(QStringLiteral("%1%2%3")
                        .arg(i * 15, 2, 16, QLatin1Char('0'))
                        .arg((seed * 40) % 256, 2, 16, QLatin1Char('0'))
                        .arg(255 - i * 15, 2, 16, QLatin1Char('0')));
    return Theme{name, QStringLiteral("102030"), QStringLiteral("e0e0e0"), ansi};
}

// Converts a stored hex color to a QColor, to compare it with a well or with a pixel of a grabbed
// picture.
QColor colorOf(const QString &hex)
{
    const Channels channels = Colors::rgb(hex);
    return QColor(channels.red, channels.green, channels.blue);
}

// Builds the smallest color file these tests import: 16 ANSI colors, a background and a
// foreground. All have the same value, so the imports can check names, counts and messages, but
// not whether a color went to its right place.
QByteArray itermColors()
{
    const QByteArray color = "<dict><key>Red Component</key><real>0.5</real><key>Green "
                             "Component</key><real>0.25</real><key>Blue "
                             "Component</key><real>1</real></dict>\n";
    QByteArray xml = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (int i = 0; i < 16; ++i)
        xml += "<key>Ansi " + QByteArray::number(i) + " Color</key>\n" + color;
    xml += "<key>Background Color</key>\n" + color + "<key>Foreground Color</key>\n" + color;
    return xml + "</dict>\n</plist>\n";
}

// Keeps the order of the list, so comparisons also check the order of the themes.
QStringList names(const QList<Theme> &themes)
{
    QStringList list;
    for (const Theme &each : themes)
        list.append(each.name);
    return list;
}

} // namespace

// The settings and the store are replaced for every test function and every data row, so no run
// sees what another one stored.
class TestAppearancePane : public QObject {
    Q_OBJECT
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<HostStore> m_store;
    // Separate from m_settings because the language is installed once for the whole run, while
    // m_settings is replaced before each test.
    TempSettings m_language;

    // Valid only between init() and cleanup(), as it dereferences m_settings.
    Defaults &settings() { return m_settings->defaults(); }

    // Opens a pane on the current settings and store. Starting values that a test wants to see at
    // the first showing must be written before this call. The caller owns the pane, and as a local
    // variable it is destroyed before cleanup() resets the store and the settings.
    std::unique_ptr<AppearancePane> shownPane()
    {
        auto pane = std::make_unique<AppearancePane>(settings(), *m_store);
        pane->resize(560, 1000);
        pane->show();
        // The tests use isVisible() and mouse clicks, which need a window that is really shown. A
        // timeout only warns, and the test goes on to fail at its own checks if the window matters
        // to it.
        if (!QTest::qWaitForWindowExposed(pane.get()))
            qWarning("pane not shown");
        return pane;
    }

    // Searches the whole tree below the pane by type and object name. It returns null when nothing
    // matches, and most callers use the result unchecked, so renaming a control in the pane
    // crashes its test here.
    template <typename T> static T *control(QWidget &pane, const QString &name)
    {
        return pane.findChild<T *>(name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        AppLanguage::install(m_language.defaults());
    }
    void init()
    {
        m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults);
        // The store is built on the settings, so they have to exist first; cleanup() takes them
        // down in the opposite order.
        m_store = std::make_unique<HostStore>(settings());
    }
    void cleanup()
    {
        // Color dialogs that are still open would carry over into the next test. The cast gives
        // null for every other window, and deleting null does nothing.
        for (QWidget *window : QApplication::topLevelWidgets())
            delete qobject_cast<QColorDialog *>(window);
        m_store.reset();
        m_settings.reset();
        // steppers() may have switched to a German locale. Qt Test runs cleanup() after a failed
        // check too, so the reset belongs here and not at the end of that test.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void sections()
    {
        auto pane = shownPane();
        // The system's fixed font differs between machines, so the expected text is put together
        // from its family.
        const QString system = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        const QStringList expected{
            "",
            "Theme | <Dracula>",
            "Font | <System (" + system + ")>",
            "Font size | 13 pt",
            "Line spacing | 1.0",
            "Transparency | 0",
            "-- Applies to all terminal windows, also those already open.",
            "# Custom themes",
            "[New Theme] | [Import from iTerm…]",
            "-- A new theme starts as a copy of the theme that's on now. iTerm themes are "
            ".itermcolors files.",
            "Light or dark | <As the system>",
            "Show a server's color | <As a border and in the title bar>",
            "-- Light or dark doesn't apply to the terminals: they keep their theme. You give a "
            "server a color where you edit it, for example red for production.",
        };
        QCOMPARE(PaneOutline::outline(*pane), expected);
        auto *theme = control<QComboBox>(*pane, "theme");
        QStringList rows;
        for (int i = 0; i < theme->count(); ++i)
            rows.append(theme->itemText(i));
        QCOMPARE(rows, (QStringList{"Dracula", "Solarized Dark", "Nord", "Gruvbox", "Retro Groen",
                                    "Papier"}));
        QCOMPARE(control<QComboBox>(*pane, "appearance")->count(), 3);
        QCOMPARE(control<QComboBox>(*pane, "appearance")->itemText(2), "Dark");
        QCOMPARE(control<QSlider>(*pane, "opacity")->width(), 170);
    }

    void monospacedFamilies()
    {
        const QStringList &families = ChosenFont::monospacedFamilies();
        // This test needs the DejaVu fonts on the machine: the Mono family must be listed, the
        // proportional one must not.
        QVERIFY(families.contains("DejaVu Sans Mono"));
        QVERIFY(!families.contains("DejaVu Sans"));
        // Comparing addresses shows that repeated calls return the same list object.
        QCOMPARE(&ChosenFont::monospacedFamilies(), &families);
        auto pane = shownPane();
        auto *font = control<QComboBox>(*pane, "fontFamily");
        // One row more than there are families, for the system font at the top.
        QCOMPARE(font->count(), families.size() + 1);
        SettingActions::choose(font, "DejaVu Sans Mono");
        QCOMPARE(m_settings->reopen().get(Settings::FontFamily), "DejaVu Sans Mono");
        QCOMPARE(pane->preview()->terminalFont().family(), "DejaVu Sans Mono");
        // Written behind the pane's back while it is open. The picker then has no matching row and
        // shows none, while the preview falls back to the system's fixed font.
        settings().set(Settings::FontFamily, QStringLiteral("No Such Font"));
        QCOMPARE(font->currentIndex(), -1);
        QCOMPARE(pane->preview()->terminalFont().family(),
                 QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    }

    // The Theme picker: built-in themes, then the user's; no row for a name of no theme.
    void themePicker_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("built-in") << "Nord"
                                  << "<Nord>";
        QTest::newRow("custom") << "Mine"
                                << "<Mine>";
        QTest::newRow("unknown") << "Gone"
                                 << "<>";
    }
    void themePicker()
    {
        // The six built-in themes come first, so the one custom theme is the seventh row, at index
        // 6. An unknown stored name adds no row, and the count stays at 7.
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        Theme::setCustom(settings(), {theme("Mine")});
        settings().set(Settings::Theme, stored);
        auto pane = shownPane();
        auto *box = control<QComboBox>(*pane, "theme");
        QCOMPARE(box->count(), 7);
        QCOMPARE(box->itemText(6), "Mine");
        QCOMPARE(PaneOutline::shown(box), shown);
        // The preview shows Dracula for a name of no theme.
        QCOMPARE(pane->preview()->theme(), stored == QLatin1String("Gone")
                                               ? Theme::builtIn().constFirst()
                                               : Theme::named(stored, {theme("Mine")}));
        SettingActions::choose(box, "Papier");
        QCOMPARE(m_settings->reopen().get(Settings::Theme), "Papier");
        QCOMPARE(pane->preview()->theme().name, "Papier");
    }

    void steppers_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("key");
        // A QVariant, so that a row can store the text "nan" as well as a number.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("action");
        QTest::addColumn<double>("after");
        QTest::addColumn<QString>("shownAfter");
        QTest::newRow("a size is cut, its fraction kept") << "en_US"
                                                          << "fontSize" << QVariant(13.5) << "13 pt"
                                                          << "up" << 14.5 << "14 pt";
        QTest::newRow("size stops at 28") << "en_US"
                                          << "fontSize" << QVariant(28.0) << "28 pt"
                                          << "up" << 28.0 << "28 pt";
        // The text "nan" is treated as 13, so one step down stores 12.0.
        QTest::newRow("a size that is no number shows 13")
            << "en_US"
            << "fontSize" << QVariant("nan") << "13 pt"
            << "down" << 12.0 << "12 pt";
        QTest::newRow("spacing with a decimal comma") << "de_DE"
                                                      << "lineSpacing" << QVariant(1.2) << "1,2"
                                                      << "up" << 1.3 << "1,3";
        QTest::newRow("spacing stops at 1.0") << "en_US"
                                              << "lineSpacing" << QVariant(1.0) << "1.0"
                                              << "down" << 1.0 << "1.0";
    }
    void steppers()
    {
        QFETCH(QString, locale);
        // The key serves twice: as the name of the setting and as the object name of its stepper.
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        QFETCH(QString, action);
        QFETCH(double, after);
        QFETCH(QString, shownAfter);
        // Set before the pane is built, so that its first text already has the right decimal sign.
        QLocale::setDefault(QLocale(locale));
        settings().set(key, stored);
        auto pane = shownPane();
        auto *stepper = control<DecimalStepper>(*pane, key);
        QCOMPARE(PaneOutline::shown(stepper), shown);
        QTest::mouseClick(action == QLatin1String("up") ? stepper->upButton()
                                                        : stepper->downButton(),
                          Qt::LeftButton);
        // Reads the full stored value, which the label may not show: 13.5 appears as "13 pt" and
        // becomes 14.5, shown as "14 pt".
        QCOMPARE(m_settings->reopen().number(key), after);
        QCOMPARE(PaneOutline::shown(stepper), shownAfter);
    }

    // The slider writes 1 − its position; at the left end the opacity is exactly 1.0 and the
    // blur row goes, keeping its value.
    void transparency()
    {
        auto pane = shownPane();
        auto *slider = control<QSlider>(*pane, "opacity");
        // The whole row is shown or hidden, not just the checkbox, so the loop climbs from the
        // checkbox to the SubSetting around it. It ends with null if there is none, which the
        // check below catches before the pointer is used.
        QWidget *blurRow = control<QCheckBox>(*pane, "blur")->parentWidget();
        while (blurRow && !qobject_cast<SubSetting *>(blurRow))
            blurRow = blurRow->parentWidget();
        QVERIFY(blurRow);
        QVERIFY(!blurRow->isVisible());
        slider->setFocus();
        // End moves the slider to its maximum of 60, which stores 1 − 0.60 = 0.4.
        QTest::keyClick(slider, Qt::Key_End);
        QCOMPARE(settings().get(Settings::Opacity), 0.4);
        QVERIFY(blurRow->isVisible());
        // Blur is on at the start, so this one click turns it off. The later checks show that
        // hiding the row doesn't bring it back on.
        SettingActions::act(control<QCheckBox>(*pane, "blur"), "click");
        QCOMPARE(settings().get(Settings::Blur), false);
        QTest::keyClick(slider, Qt::Key_Home);
        // QCOMPARE allows a small tolerance for doubles. The plain == is needed to show that the
        // stored value is exactly 1.0 and not just near it.
        QVERIFY(m_settings->reopen().number("opacity") == 1.0);
        QVERIFY(!blurRow->isVisible());
        QCOMPARE(settings().get(Settings::Blur), false);
        // A change from outside moves the slider, to (1 − 0.7) * 100 = 30, and brings the blur row
        // back.
        settings().set(Settings::Opacity, 0.7);
        QCOMPARE(slider->value(), 30);
        QVERIFY(blurRow->isVisible());
    }

    // Only a change of "appearance" asks for it to be applied, not the pane's first showing.
    void lightOrDark()
    {
        settings().set(Settings::Appearance, Settings::Scheme::Light);
        auto pane = shownPane();
        QSignalSpy applied(pane.get(), &AppearancePane::appearanceChanged);
        auto *box = control<QComboBox>(*pane, "appearance");
        QCOMPARE(PaneOutline::shown(box), "<Light>");
        QCOMPARE(applied.size(), 0);
        SettingActions::choose(box, "Dark");
        QCOMPARE(m_settings->reopen().string("appearance"), "dark");
        QCOMPARE(applied.size(), 1);
        // Choosing the row that is already chosen must not signal again, so the count stays at 1.
        SettingActions::choose(box, "Dark");
        QCOMPARE(applied.size(), 1);
        SettingActions::choose(box, "As the system");
        QCOMPARE(m_settings->reopen().string("appearance"), "mac");
        QCOMPARE(applied.size(), 2);
    }

    // "New Theme" adds a collapsed row for a copy that is on at once.
    void newTheme()
    {
        auto pane = shownPane();
        QTest::mouseClick(control<QPushButton>(*pane, "newTheme"), Qt::LeftButton);
        // The second click copies the theme that the first one turned on, not Dracula, so the
        // suffix is added twice.
        QTest::mouseClick(control<QPushButton>(*pane, "newTheme"), Qt::LeftButton);
        QCOMPARE(names(Theme::custom(m_settings->reopen())),
                 (QStringList{"Dracula custom", "Dracula custom custom"}));
        QCOMPARE(settings().get(Settings::Theme), "Dracula custom custom");
        QCOMPARE(pane->themeRows().size(), 2);
        for (ThemeEditor *row : pane->themeRows())
            QVERIFY(!row->isOpen());
        QCOMPARE(pane->themeRows().at(1)->nameField()->text(), "Dracula custom custom");
        QCOMPARE(PaneOutline::shown(control<QComboBox>(*pane, "theme")), "<Dracula custom custom>");
        QCOMPARE(pane->preview()->theme().name, "Dracula custom custom");
    }

    // The import's message replaces the explanation until an import has no failures.
    void importMessage()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath("Ocean.itermcolors");
        const QString bad = dir.filePath("my_dark_theme.itermcolors");
        QFile goodFile(good);
        QVERIFY(goodFile.open(QIODevice::WriteOnly));
        goodFile.write(itermColors());
        // Closing writes out what is still buffered, before the pane reads the file by its path.
        goodFile.close();
        QFile badFile(bad);
        QVERIFY(badFile.open(QIODevice::WriteOnly));
        badFile.write("nope");
        badFile.close();
        auto pane = shownPane();
        // The bad file comes first, to show that a failure doesn't keep the files after it from
        // being imported.
        pane->importFiles({bad, good});
        // A new footer shows at the next turn of the event loop.
        QTRY_VERIFY(PaneOutline::outline(*pane).contains(
            "-- Didn't work: my_dark_theme.itermcolors. Those aren't iTerm color files."));
        // The raw message has a backslash before each underscore, while the footer above shows the
        // name without them: the message is marked-up text, and the footer displays its rendered
        // form.
        QCOMPARE(pane->importError(),
                 "Didn't work: my\\_dark\\_theme.itermcolors. Those aren't iTerm color files.");
        QCOMPARE(settings().get(Settings::Theme), "Ocean");
        QCOMPARE(pane->themeRows().size(), 1);
        // The same file again: "Ocean" is taken, so the new theme becomes "Ocean 2". As nothing
        // failed this time, the old message is cleared.
        pane->importFiles({good});
        QTRY_VERIFY(PaneOutline::outline(*pane).contains(
            "-- A new theme starts as a copy of the theme that's on now. iTerm themes are "
            ".itermcolors files."));
        QVERIFY(pane->importError().isEmpty());
        QCOMPARE(settings().get(Settings::Theme), "Ocean 2");
    }

    // Many files are read off the main thread: the themes and the message come once they are
    // read, as for a few.
    void importMany()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath("Ocean.itermcolors");
        const QString bad = dir.filePath("bad.itermcolors");
        QFile goodFile(good);
        QVERIFY(goodFile.open(QIODevice::WriteOnly));
        goodFile.write(itermColors());
        goodFile.close();
        QFile badFile(bad);
        QVERIFY(badFile.open(QIODevice::WriteOnly));
        badFile.write("nope");
        badFile.close();
        // Twice the threshold of good paths, all to the same file, plus one bad path at the end.
        QStringList paths(ThemeList::ReadAsideFrom * 2, good);
        paths.append(bad);
        auto pane = shownPane();
        pane->importFiles(paths);
        // The call returns before the files are read, so this waits until there is one row per
        // good path. The message and the chosen theme are then checked without waiting, so they
        // must be in place as soon as the rows are.
        QTRY_COMPARE(pane->themeRows().size(), paths.size() - 1);
        QCOMPARE(pane->importError(),
                 "Didn't work: bad.itermcolors. Those aren't iTerm color files.");
        // Equal names are numbered from 2 on: the first import is "Ocean", the second "Ocean 2",
        // so the last good file gets the number of good files. The last one imported is the one
        // that is on.
        QCOMPARE(settings().get(Settings::Theme),
                 QStringLiteral("Ocean %1").arg(ThemeList::ReadAsideFrom * 2));
    }

    // A row: collapsed, its name and remove button, then the wells.
    void themeRow()
    {
        Theme::setCustom(settings(), {theme("Mine")});
        auto pane = shownPane();
        QCOMPARE(pane->themeRows().size(), 1);
        ThemeEditor *row = pane->themeRows().constFirst();
        QVERIFY(!row->isOpen());
        QCOMPARE(row->removeButton()->toolTip(), "Remove this theme");
        QStringList titles;
        // The wells exist while the row is collapsed and are only hidden, so their titles can be
        // read before it is opened.
        for (ColorWell *well : row->wells()) {
            QVERIFY(!well->isVisible());
            titles.append(well->accessibleName());
        }
        QStringList expected{"Background", "Text"};
        for (int i = 0; i < 16; ++i)
            expected.append(QStringLiteral("Color %1").arg(i));
        QCOMPARE(titles, expected);
        QTest::mouseClick(row->disclosure(), Qt::LeftButton);
        QVERIFY(row->isOpen());
        QCOMPARE(row->wells().at(0)->color(), colorOf("102030"));
        // The first two wells are the background and the text, so ANSI color n sits at index 2 +
        // n. Other tests here count the same way.
        QCOMPARE(row->wells().at(2 + 9)->color(), colorOf(theme("Mine").ansi.at(9)));
        QStringList captions;
        // Hidden labels also count as children, so only the visible ones are collected.
        for (QLabel *label : row->findChildren<QLabel *>())
            if (label->isVisible())
                captions.append(label->text());
        QCOMPARE(captions, (QStringList{"Background", "Text", "Colors", "Bright"}));
        QTest::mouseClick(row->removeButton(), Qt::LeftButton);
        QVERIFY(Theme::custom(settings()).isEmpty());
        // The theme leaves the settings at once, but its editor widget may go only later, hence
        // the wait.
        QTRY_COMPARE(pane->findChildren<ThemeEditor *>().size(), 0);
    }

    // Return, or leaving the field, renames once.
    void renameOnce_data()
    {
        QTest::addColumn<bool>("byReturn");
        QTest::newRow("Return") << true;
        QTest::newRow("losing the focus") << false;
    }
    void renameOnce()
    {
        QFETCH(bool, byReturn);
        Theme::setCustom(settings(), {theme("Mine")});
        settings().set(Settings::Theme, QStringLiteral("Mine"));
        Host server;
        server.address = QStringLiteral("example.org");
        // A server that uses the theme by name, so that the rename has to reach three places: the
        // theme list, the chosen theme and the host.
        server.theme = QStringLiteral("Mine");
        m_store->setHosts({server});
        auto pane = shownPane();
        // Moving the focus works only in an active window, and the second data row depends on the
        // field losing it.
        QVERIFY(QTest::qWaitForWindowActive(pane.get()));
        QSignalSpy hosts(m_store.get(), &HostStore::hostsChanged);
        int themeWrites = 0;
        // Counts every write of the theme list. A second rename with the same result would leave
        // the final values right and show only in this count.
        connect(&settings(), &Defaults::changed, this, [&themeWrites](const QString &key) {
            themeWrites += key == QLatin1String("customThemes");
        });
        QLineEdit *field = pane->themeRows().constFirst()->nameField();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, "Night");
        if (byReturn)
            QTest::keyClick(field, Qt::Key_Return);
        // Runs in both cases. After Return, the loss of focus is a second occasion to rename, and
        // the counts below must still be 1.
        control<QComboBox>(*pane, "theme")->setFocus();
        QTRY_COMPARE(names(Theme::custom(settings())), QStringList{"Night"});
        QCOMPARE(themeWrites, 1);
        QCOMPARE(hosts.size(), 1);
        QCOMPARE(settings().get(Settings::Theme), "Night");
        QCOMPARE(m_store->hosts().constFirst().theme, "Night");
        // Waits until a single editor is left in the pane; only then is the row read again,
        // without using the earlier pointer to the field.
        QTRY_COMPARE(pane->findChildren<ThemeEditor *>().size(), 1);
        QCOMPARE(pane->themeRows().constFirst()->nameField()->text(), "Night");
        QVERIFY(!pane->themeRows().constFirst()->isOpen());
    }

    void refusedRenameRestoresTheField()
    {
        Theme::setCustom(settings(), {theme("Mine")});
        auto pane = shownPane();
        ThemeEditor *row = pane->themeRows().constFirst();
        // The name is trimmed before it is compared, so this is the built-in "Nord". A custom
        // theme can't take that name, and the field goes back to "Mine".
        row->nameField()->setText(QStringLiteral("  Nord  "));
        row->rename();
        QCOMPARE(row->nameField()->text(), "Mine");
        // Trimmed, this is the name the theme already has. Nothing is renamed, but the field loses
        // the extra spaces.
        row->nameField()->setText(QStringLiteral("Mine  "));
        row->rename();
        QCOMPARE(row->nameField()->text(), "Mine");
        QCOMPARE(names(Theme::custom(settings())), QStringList{"Mine"});
        // The same editor object as before: neither attempt replaced the row.
        QCOMPARE(pane->themeRows().constFirst(), row);
    }

    // A well's dialog: every colour it reports is stored, without alpha; the row is kept by
    // name, so the dialog keeps working after the list changes.
    void colorDialog()
    {
        Theme::setCustom(settings(), {theme("Mine")});
        auto pane = shownPane();
        ThemeEditor *row = pane->themeRows().constFirst();
        row->setOpen(true);
        ColorWell *well = row->wells().at(2 + 3);
        QTest::mouseClick(well, Qt::LeftButton);
        QColorDialog *dialog = well->dialog();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        // Just changing the dialog's current color stores it; no button has to be pressed. The
        // alpha of 100 is dropped, so the well shows an opaque red.
        dialog->setCurrentColor(QColor(255, 0, 0, 100));
        QCOMPARE(Theme::custom(settings()).constFirst().ansi.at(3), "ff0000");
        QCOMPARE(well->color(), QColor(255, 0, 0));
        // Another change of the list: a new theme.
        QTest::mouseClick(control<QPushButton>(*pane, "newTheme"), Qt::LeftButton);
        // Adding a theme must reuse the editors of the others. A new row for "Mine" would take the
        // well and its open dialog with it.
        QCOMPARE(pane->themeRows().constFirst(), row);
        QCOMPARE(well->dialog(), dialog);
        QVERIFY(dialog->isVisible());
        dialog->setCurrentColor(QColor(0, 128, 0));
        QCOMPARE(Theme::custom(settings()).constFirst().ansi.at(3), "008000");
        // The new theme is the one that is on. Editing a color of "Mine" doesn't turn "Mine" on.
        QCOMPARE(pane->preview()->theme().name, "Dracula custom");
    }

    // A theme an outside edit left with fewer than 16 colours: black wells, and setting one
    // fills the list.
    void aShortTheme()
    {
        Theme mine = theme("Mine");
        // Keeps colors 0 to 4 only, so index 12 lies well past the end of the list.
        mine.ansi = mine.ansi.mid(0, 5);
        Theme::setCustom(settings(), {mine});
        settings().set(Settings::Theme, QStringLiteral("Mine"));
        auto pane = shownPane();
        ThemeEditor *row = pane->themeRows().constFirst();
        QCOMPARE(row->wells().at(2 + 12)->color(), QColor(Qt::black));
        // Emits the well's signal directly, which stands for a color picked in its dialog.
        Q_EMIT row->wells().at(2 + 12)->changed(QColor(1, 2, 3));
        const QStringList ansi = Theme::custom(settings()).constFirst().ansi;
        QCOMPARE(ansi.size(), 16);
        QCOMPARE(ansi.at(12), "010203");
        // Filling up to 16 puts black in the gaps: color 6 was missing and wasn't set, so it is
        // stored as "000000".
        QCOMPARE(ansi.at(6), "000000");
        const QImage image = pane->preview()->grab().toImage();
        QCOMPARE(image.pixelColor(pane->preview()->swatchRect(12).center()), QColor(1, 2, 3));
    }

    // The preview's picture: the background, a swatch, the prompt in ANSI 2.
    void previewPixels()
    {
        // With seed 3 the green part is 3 * 40 = 120. ANSI 2 is then "1e78e1" and ANSI 4 "3c78c3",
        // different enough to tell apart by exact comparison.
        Theme shown = theme("Look", 3);
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        // Large letters have strokes with enough fully covered pixels for the count below.
        font.setPointSize(20);
        ThemePreview preview(shown, font);
        preview.resize(600, preview.sizeHint().height());
        const QImage image = preview.grab().toImage();
        // Two points near opposite corners show that the background reaches across the whole
        // widget.
        QCOMPARE(image.pixelColor(2, 2), colorOf(shown.background));
        QCOMPARE(image.pixelColor(image.width() - 3, image.height() - 3),
                 colorOf(shown.background));
        for (const int index : {0, 7, 15})
            QCOMPARE(image.pixelColor(preview.swatchRect(index).center()),
                     colorOf(shown.ansi.at(index)));
        // QRect::right() is the last column inside the rectangle, so the gap needs another − 1: if
        // one swatch covers columns 10 to 27 and the next starts at 32, the gap is 32 − 27 − 1 =
        // 4.
        QCOMPARE(preview.swatchRect(1).left() - preview.swatchRect(0).right() - 1, 4);
        QCOMPARE(preview.swatchRect(0).size(), QSize(18, 10));
        int prompt = 0;
        int other = 0;
        const QRect area = preview.promptRect();
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Adds 1 for an exact match. Smoothed letter edges are blends of two colors and
                // usually match neither count, so the check asks for more than 20 prompt pixels
                // instead of a fixed number.
                prompt += pixel == colorOf(shown.ansi.at(2));
                other += pixel == colorOf(shown.ansi.at(4)) || pixel == colorOf(shown.foreground);
            }
        }
        QVERIFY2(prompt > 20, qPrintable(QString::number(prompt)));
        // No pixel in the colors of the neighboring text may fall inside the prompt's rectangle.
        QCOMPARE(other, 0);
    }
};

// Creates a full QApplication, which the widgets, fonts and grabbed pictures here need.
QTEST_MAIN(TestAppearancePane)
#include "tst_appearancepane.moc"
