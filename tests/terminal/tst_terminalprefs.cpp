#include "app/Prefs.h"
#include "platform/Defaults.h"
#include "terminal/TerminalPrefs.h"

#include <QTemporaryDir>
#include <QTest>

class TestTerminalPrefs : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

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
        Defaults settings(m_dir.filePath(QStringLiteral("prefs.ini")));
        Prefs::registerDefaults(settings);
        TerminalPrefs prefs = TerminalPrefs::fromSettings(settings, QStringLiteral("/run/qm-1"));
        QCOMPARE(prefs.keepAlive, 30);
        QCOMPARE(prefs.scrollback, 10000);
        QCOMPARE(prefs.links, QStringLiteral("modifier"));
        QCOMPARE(prefs.controlPath, std::optional<QString>(QStringLiteral("/run/qm-1")));
        QVERIFY(!prefs.logDirectory);
        settings.set(QStringLiteral("logSessions"), true);
        prefs = TerminalPrefs::fromSettings(settings, std::nullopt);
        QCOMPARE(prefs.logDirectory,
                 std::optional<QString>(QStringLiteral("~/Documents/Quillmere")));
        settings.set(QStringLiteral("logDirectory"), QString());
        QVERIFY(!TerminalPrefs::fromSettings(settings, std::nullopt).logDirectory);
    }
};

QTEST_GUILESS_MAIN(TestTerminalPrefs)
#include "tst_terminalprefs.moc"
