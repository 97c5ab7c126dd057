#include "ScreenText.h"
#include "vt/TerminalEmulator.h"

#include <QFile>
#include <QTest>

// Byte streams recorded from real programs on a 24x80 xterm-256color terminal (see
// tests/data/terminal/record.py), fed to the emulator whole and in small pieces: the screen
// must look as the program drew it.
namespace {

QByteArray recording(const QString &name)
{
    QFile file(QStringLiteral(QUILLMERE_TEST_DATA "/terminal/") + name + QStringLiteral(".bytes"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("can't read %s", qPrintable(file.fileName()));
    return file.readAll();
}

QStringList rowsOf(const TerminalEmulator &emulator)
{
    return screenRows(emulator).split(QLatin1Char('|'));
}

// Rows to check, by number, with their blank ends cut.
using Rows = QMap<int, QString>;

} // namespace

Q_DECLARE_METATYPE(TerminalPosition)

class TestTerminalRecordings : public QObject {
    Q_OBJECT

    // The recording fed whole and then in pieces of a few bytes (cutting sequences and
    // characters everywhere) must give the same screen.
    QStringList play(const QString &name, TerminalEmulator &emulator)
    {
        const QByteArray bytes = recording(name);
        emulator.feed(bytes);
        TerminalEmulator pieces(24, 80);
        for (qsizetype at = 0; at < bytes.size(); at += 7)
            pieces.feed(bytes.mid(at, 7));
        const QStringList whole = rowsOf(emulator);
        if (qEnvironmentVariableIsSet("QUILLMERE_DUMP_SCREENS"))
            qInfo().noquote() << name << '\n' << whole.join(QLatin1Char('\n'));
        [&] { QCOMPARE(rowsOf(pieces), whole); }();
        return whole;
    }

private Q_SLOTS:
    void screens_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<bool>("alternate");
        QTest::addColumn<TerminalPosition>("cursor");
        // "helo", a step left, then "l": readline redraws the rest of the line.
        QTest::newRow("bash") << QStringLiteral("bash")
                              << Rows{{0, "$ echo hello"}, {1, "hello"}, {2, "$"}} << false
                              << TerminalPosition{2, 2};
        // A line added at the end with "Go", typed, Escape.
        QTest::newRow("vim") << QStringLiteral("vim")
                             << Rows{{0, "first line of the file"},
                                     {1, "second line"},
                                     {2, "typed in vim"},
                                     {3, "~"},
                                     {22, "~"},
                                     {23, ""}}
                             << true << TerminalPosition{2, 11};
        // The second page after a space.
        QTest::newRow("less") << QStringLiteral("less")
                              << Rows{{0, "numbered line 24"}, {22, "numbered line 46"}, {23, ":"}}
                              << true << TerminalPosition{23, 1};
        QTest::newRow("top") << QStringLiteral("top")
                             << Rows{{6, "  PID USER      PR  NI    VIRT    RES    SHR S  %CPU  "
                                         "%MEM     TIME+ COMMAND"},
                                     {8, "    2 root      20   0       0      0      0 S   0.0   "
                                         "0.0   0:00.02 kthreadd"}}
                             << false << TerminalPosition{23, 79};
        // Split with C-b %: borders in line drawing, a command typed in the new pane.
        const QString border = QString(40, QLatin1Char(' ')) + QChar(0x2502);
        QTest::newRow("tmux") << QStringLiteral("tmux")
                              << Rows{{0, "#" + QString(39, QLatin1Char(' ')) + QChar(0x2502) +
                                              "root@vm:~# echo left pane"},
                                      {1, border + "left pane"},
                                      {2, border + "root@vm:~#"},
                                      {22, border},
                                      {23,
                                       "[0] 0:bash*" + QString(49, ' ') + "\"vm\" 17:51 12-Dec-26"}}
                              << true << TerminalPosition{2, 52};
        QTest::newRow("man") << QStringLiteral("man")
                             << Rows{{0, "LS(1)" + QString(28, ' ') + "User Commands" +
                                             QString(27, ' ') + "LS(1)"},
                                     {6, "       ls [OPTION]... [FILE]..."},
                                     {10, "       Sort entries alphabetically if none of "
                                          "-cftuvSUX nor --sort  is  speci\u2010"},
                                     {23, " Manual page ls(1) line 1 (press h for help or q to "
                                          "quit)"}}
                             << true << TerminalPosition{23, 57};
    }
    void screens()
    {
        QFETCH(QString, name);
        QFETCH(Rows, rows);
        QFETCH(bool, alternate);
        QFETCH(TerminalPosition, cursor);
        TerminalEmulator emulator(24, 80);
        const QStringList screen = play(name, emulator);
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            QCOMPARE(screen.at(it.key()), it.value());
        QCOMPARE(emulator.isAlternateScreen(), alternate);
        QCOMPARE(emulator.cursor(), cursor);
    }

    // How things look, where the programs set it.
    void attributes()
    {
        TerminalEmulator man(24, 80);
        play(QStringLiteral("man"), man);
        QVERIFY(man.screen().line(2).cells[0].attrs & TerminalAttr::Bold);       // NAME
        QVERIFY(man.screen().line(6).cells[11].attrs & TerminalAttr::Underline); // OPTION
        QVERIFY(man.screen().line(23).cells[1].attrs & TerminalAttr::Reverse);   // the prompt

        TerminalEmulator tmux(24, 80);
        play(QStringLiteral("tmux"), tmux);
        const TerminalCell status = tmux.screen().line(23).cells[0];
        QCOMPARE(status.fg, TerminalColor::indexed(0));
        QCOMPARE(status.bg, TerminalColor::indexed(2));

        TerminalEmulator bash(24, 80);
        play(QStringLiteral("bash"), bash);
        QVERIFY(bash.bracketedPaste());
    }
};

QTEST_GUILESS_MAIN(TestTerminalRecordings)
#include "tst_terminalrecordings.moc"
