/*
 * Checks how stored settings become the preferences a terminal pane works with. A text goes into
 * the settings, TerminalPrefs::fromSettings() reads it, and the style tables turn it into a cursor
 * or bell style. Other tests hold those tables against the settings' own lists of values, check
 * that titles are translated on each call, and check when a log folder is set.
 */
#include "MarkingTranslator.h"
#include "TempSettings.h"
#include "platform/Defaults.h"
#include "terminal/TerminalPrefs.h"
#include "terminal/TerminalSettings.h"

#include <QTest>

// Test data columns store their values in a QVariant, which needs a metatype for each type. The
// macro belongs at global scope, ahead of the first use of the type in a column.
Q_DECLARE_METATYPE(TerminalPrefs::CursorStyle)
Q_DECLARE_METATYPE(TerminalPrefs::BellStyle)

class TestTerminalPrefs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A stored text reaches the pane as the style of its row; a text that names no row reads
    // as the setting's default: a blinking block, sound only.
    void storedTextToStyle_data()
    {
        using Shape = TerminalPrefs::CursorShape;
        using Cursor = TerminalPrefs::CursorStyle;
        using Bell = TerminalPrefs::BellStyle;
        // A cursor style pairs a shape with whether it blinks, a bell style pairs sound with
        // flash: "steadyBlock" gives {Block, false} and "visual" gives {false, true}. Each row
        // must stream its four values in the order of these columns.
        QTest::addColumn<QString>("cursorText");
        QTest::addColumn<Cursor>("cursor");
        QTest::addColumn<QString>("bellText");
        QTest::addColumn<Bell>("bell");
        QTest::newRow("blinking block, sound")
            << "blinkBlock" << Cursor{Shape::Block, true} << "sound" << Bell{true, false};
        QTest::newRow("block, flash")
            << "steadyBlock" << Cursor{Shape::Block, false} << "visual" << Bell{false, true};
        QTest::newRow("blinking bar, both")
            << "blinkBar" << Cursor{Shape::Bar, true} << "both" << Bell{true, true};
        QTest::newRow("bar, nothing")
            << "steadyBar" << Cursor{Shape::Bar, false} << "none" << Bell{false, false};
        QTest::newRow("blinking underline")
            << "blinkUnderline" << Cursor{Shape::Underline, true} << "sound" << Bell{true, false};
        QTest::newRow("underline")
            << "steadyUnderline" << Cursor{Shape::Underline, false} << "sound" << Bell{true, false};
        QTest::newRow("unknown") << "nonesuch" << Cursor{Shape::Block, true} << "nonesuch"
                                 << Bell{true, false};
        QTest::newRow("empty") << "" << Cursor{Shape::Block, true} << "" << Bell{true, false};
    }
    void storedTextToStyle()
    {
        QFETCH(QString, cursorText);
        QFETCH(TerminalPrefs::CursorStyle, cursor);
        QFETCH(QString, bellText);
        QFETCH(TerminalPrefs::BellStyle, bell);
        // Made anew for each row, so texts stored by one row are not left over for the next.
        TempSettings temp(TempSettings::ProductDefaults);
        Defaults &settings = temp.defaults();
        settings.set(QString(Settings::CursorStyle), cursorText);
        settings.set(QString(Settings::BellStyle), bellText);
        const TerminalPrefs prefs = TerminalPrefs::fromSettings(settings, std::nullopt);
        // Two steps are covered here: fromSettings() carries the stored choice along, and the
        // lookup turns it into a style, with the default for a text it does not know.
        QCOMPARE(TerminalPrefs::cursorStyleFor(prefs.cursorStyle), cursor);
        QCOMPARE(TerminalPrefs::bellStyleFor(prefs.bellStyle), bell);
    }

    // Each table has one row for every value of its setting, in the order of the values.
    void tablesHoldEveryValue()
    {
        const auto &cursors = TerminalPrefs::cursorStyles();
        // Comparing the sizes first keeps the index in the loop valid for both lists, as a failed
        // QCOMPARE leaves the test.
        QCOMPARE(cursors.size(), storedTexts(Settings::CursorChoice{}).size());
        for (qsizetype i = 0; i < cursors.size(); ++i)
            QCOMPARE(cursors[i].key, storedTexts(Settings::CursorChoice{})[i].value);
        const auto &bells = TerminalPrefs::bellStyles();
        QCOMPARE(bells.size(), storedTexts(Settings::BellChoice{}).size());
        for (qsizetype i = 0; i < bells.size(); ++i)
            QCOMPARE(bells[i].key, storedTexts(Settings::BellChoice{})[i].value);
    }

    // The tables keep the English names; a name is translated when it is shown, in the
    // language installed by then.
    void namesAreTranslatedWhenShown()
    {
        const auto &cursors = TerminalPrefs::cursorStyles();
        const auto &bells = TerminalPrefs::bellStyles();
        QCOMPARE(cursors.first().title(), QStringLiteral("Block, blinking"));
        QCOMPARE(bells.last().title(), QStringLiteral("Nothing"));
        // From here on a translated text comes back marked with its context and the plural count,
        // where -1 means none was given. The rows fetched earlier now give marked titles, so
        // title() translates at each call and keeps no result.
        MarkingTranslator translator;
        QCOMPARE(cursors.first().title(), QStringLiteral("[TerminalPrefs -1] Block, blinking"));
        QCOMPARE(bells.last().title(), QStringLiteral("[TerminalPrefs -1] Nothing"));
        QCOMPARE(QLatin1String(bells.last().name), QLatin1String("Nothing"));
    }

    void logDirectoryOnlyWhileLogging()
    {
        TempSettings temp(TempSettings::ProductDefaults);
        Defaults &settings = temp.defaults();
        TerminalPrefs prefs = TerminalPrefs::fromSettings(settings, QStringLiteral("/run/qm-1"));
        QCOMPARE(prefs.keepAlive, 30);
        QCOMPARE(prefs.scrollback, 10000);
        QCOMPARE(prefs.links, Settings::LinkClick::Modifier);
        // The second argument of fromSettings() comes back as the control path, unchanged.
        QCOMPARE(prefs.controlPath, std::optional<QString>(QStringLiteral("/run/qm-1")));
        QVERIFY(!prefs.logDirectory);
        settings.set(Settings::LogSessions, true);
        prefs = TerminalPrefs::fromSettings(settings, std::nullopt);
        // The folder is kept as stored, with the tilde not yet expanded.
        QCOMPARE(prefs.logDirectory,
                 std::optional<QString>(QStringLiteral("~/Documents/Quillmere")));
        // Logging stays on here, but with the folder cleared there is no log directory either.
        settings.set(Settings::LogDirectory, QString());
        QVERIFY(!TerminalPrefs::fromSettings(settings, std::nullopt).logDirectory);
    }
};

// Nothing here opens a window, so the test needs no display.
QTEST_GUILESS_MAIN(TestTerminalPrefs)
#include "tst_terminalprefs.moc"
