/*
 * Feeds a small terminal and checks when its cursor row counts as a password prompt; the flag
 * decides whether a prompt on the alternate screen counts too.
 */
#include "terminal/PasswordPrompt.h"
#include "vt/TerminalEmulator.h"

#include <QTest>

class TestPasswordPrompt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsTheCursorRowOfTheLiveScreen()
    {
        QVERIFY(!PasswordPrompt::isAtPasswordPrompt(nullptr, true));
        TerminalEmulator terminal(5, 40);
        // Twenty lines scroll the five rows, so the prompt's screen row differs from its line
        // number counted from the first output.
        for (int i = 0; i < 20; ++i)
            terminal.feed("output line\r\n");
        terminal.feed("deploy@web1's password: ");
        QVERIFY(PasswordPrompt::isAtPasswordPrompt(&terminal, false));
        QVERIFY(PasswordPrompt::isAtPasswordPrompt(&terminal, true));
        terminal.feed("\r\n$ ");
        QVERIFY(!PasswordPrompt::isAtPasswordPrompt(&terminal, true));
    }

    void fullScreenProgramsCountOnlyWhenAsked()
    {
        TerminalEmulator terminal(5, 40);
        // 1049h switches to the alternate screen, and the cursor then goes home.
        terminal.feed("\x1b[?1049h\x1b[HPassword: ");
        QVERIFY(!PasswordPrompt::isAtPasswordPrompt(&terminal, false));
        QVERIFY(PasswordPrompt::isAtPasswordPrompt(&terminal, true));
    }
};

QTEST_GUILESS_MAIN(TestPasswordPrompt)
#include "tst_passwordprompt.moc"
