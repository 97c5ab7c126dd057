/*
 * Feeds raw terminal output to a small emulator and checks which user, if any, is read from the
 * prompt on the cursor's row of its snapshot.
 */
#include "vt/TerminalEmulator.h"
#include "window/PromptReading.h"

#include <QTest>

// The user the prompt at a terminal's cursor shows, read from the emulator's live screen.
class TestPromptReading : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void userAtCursor_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<std::optional<QString>>("user");
        const std::optional<QString> none;
        // An empty name and no value are different answers: here there is a prompt that names
        // nobody, while none means no prompt was found.
        QTest::newRow("plain sh prompt: no name") << QByteArray("$ ") << std::optional(QString());
        QTest::newRow("user@host prompt")
            << QByteArray("me@box:~$ ") << std::optional(QStringLiteral("me"));
        QTest::newRow("root's prompt")
            << QByteArray("box:~# ") << std::optional(QStringLiteral("root"));
        QTest::newRow("the prompt on the cursor's row, not an earlier one")
            << QByteArray("me@box:~$ su -\r\nPassword: ") << none;
        QTest::newRow("a later prompt after scrolled output")
            << QByteArray("me@box:~$ ls\r\na\r\nb\r\nroot@box:~# ")
            << std::optional(QStringLiteral("root"));
        QTest::newRow("output, no prompt") << QByteArray("building...") << none;
        // The escape sequence switches to the alternate screen, so the same text that gives "me"
        // above must give no user here.
        QTest::newRow("a full-screen program") << QByteArray("\x1b[?1049hme@box:~$ ") << none;
    }
    void userAtCursor()
    {
        QFETCH(QByteArray, output);
        QFETCH(std::optional<QString>, user);
        TerminalEmulator emulator(4, 40);
        emulator.feed(output);
        QCOMPARE(PromptReading::userAtCursor(emulator.snapshot()), user);
    }
};

QTEST_GUILESS_MAIN(TestPromptReading)
#include "tst_promptreading.moc"
