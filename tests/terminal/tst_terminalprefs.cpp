#include "TempSettings.h"
#include "model/PrefKeys.h"
#include "platform/Defaults.h"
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
        settings.set(Prefs::LogSessions, true);
        prefs = TerminalPrefs::fromSettings(settings, std::nullopt);
        QCOMPARE(prefs.logDirectory,
                 std::optional<QString>(QStringLiteral("~/Documents/Quillmere")));
        settings.set(Prefs::LogDirectory, QString());
        QVERIFY(!TerminalPrefs::fromSettings(settings, std::nullopt).logDirectory);
    }
};

QTEST_GUILESS_MAIN(TestTerminalPrefs)
#include "tst_terminalprefs.moc"
