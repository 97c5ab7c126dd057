#include "MarkingTranslator.h"
#include "TempSettings.h"
#include "platform/Defaults.h"
#include "platform/Settings.h"
#include "terminal/TerminalPrefs.h"

#include <QTest>

class TestTerminalPrefs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stylesFallBack()
    {
        using Shape = TerminalPrefs::CursorShape;
        QCOMPARE(TerminalPrefs::cursorStyleFor(QStringLiteral("steadyBar")),
                 (TerminalPrefs::CursorStyle{Shape::Bar, false}));
        QCOMPARE(TerminalPrefs::cursorStyleFor(QStringLiteral("nonesuch")),
                 (TerminalPrefs::CursorStyle{Shape::Block, true}));
        QCOMPARE(TerminalPrefs::bellStyleFor(QStringLiteral("both")),
                 (TerminalPrefs::BellStyle{true, true}));
        QCOMPARE(TerminalPrefs::bellStyleFor(QStringLiteral("none")),
                 (TerminalPrefs::BellStyle{false, false}));
        QCOMPARE(TerminalPrefs::bellStyleFor(QString()), (TerminalPrefs::BellStyle{true, false}));
        QCOMPARE(TerminalPrefs::cursorStyles().size(), 6);
    }

    // The tables keep the English names; a name is translated when it is shown, in the
    // language installed by then.
    void namesAreTranslatedWhenShown()
    {
        const auto &cursors = TerminalPrefs::cursorStyles();
        const auto &bells = TerminalPrefs::bellStyles();
        QCOMPARE(cursors.first().title(), QStringLiteral("Block, blinking"));
        QCOMPARE(bells.last().title(), QStringLiteral("Nothing"));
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
        QCOMPARE(prefs.links, QStringLiteral("modifier"));
        QCOMPARE(prefs.controlPath, std::optional<QString>(QStringLiteral("/run/qm-1")));
        QVERIFY(!prefs.logDirectory);
        settings.set(Settings::LogSessions, true);
        prefs = TerminalPrefs::fromSettings(settings, std::nullopt);
        QCOMPARE(prefs.logDirectory,
                 std::optional<QString>(QStringLiteral("~/Documents/Quillmere")));
        settings.set(Settings::LogDirectory, QString());
        QVERIFY(!TerminalPrefs::fromSettings(settings, std::nullopt).logDirectory);
    }
};

QTEST_GUILESS_MAIN(TestTerminalPrefs)
#include "tst_terminalprefs.moc"
