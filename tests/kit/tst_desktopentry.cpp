/*
 * Checks the desktop entry text built for a program path, and the reader that takes such text
 * apart. A path passes through two layers of escaping, the quoting of an Exec argument and then
 * the escaping of any value in the file, and the expected lines spell out both. One test hands the
 * entry to a real launcher, so the result is also judged by a reader other than our own.
 */
#include "ProcessRun.h"
#include "kit/DesktopEntry.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestDesktopEntry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void execLine_data();
    void execLine();
    void launcherStartsThatProgram_data();
    void launcherStartsThatProgram();
    void entryText();
    void valuesRoundTrip();
    void read_data();
    void read();
};

void TestDesktopEntry::execLine_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("line"); // as it stands in the file

    // Quotes and backslashes are joined on as single characters, so that their number can be
    // counted without undoing C++ escapes as well.
    const QChar q('"');
    const QChar bs('\\');
    QTest::newRow("plain") << QStringLiteral("/usr/bin/quillmere")
                           << QString(q) + QStringLiteral("/usr/bin/quillmere") + q;
    QTest::newRow("spaces") << QStringLiteral("/opt/My Apps/quillmere")
                            << QString(q) + QStringLiteral("/opt/My Apps/quillmere") + q;
    // Quoting the argument turns " into \", then escaping the value doubles the backslash: two
    // backslashes and the quote stand in the file.
    QTest::newRow("double quote") << QStringLiteral("/a") + q + QStringLiteral("b")
                                  << QString(q) + QStringLiteral("/a") + bs + bs + q +
                                         QStringLiteral("b") + q;
    QTest::newRow("backtick") << QStringLiteral("/a`b")
                              << QString(q) + QStringLiteral("/a") + bs + bs +
                                     QStringLiteral("`b") + q;
    QTest::newRow("dollar") << QStringLiteral("/a$HOME")
                            << QString(q) + QStringLiteral("/a") + bs + bs +
                                   QStringLiteral("$HOME") + q;
    // Each layer doubles the backslash, so one in the path becomes four in the file.
    QTest::newRow("backslash") << QStringLiteral("/a") + bs + QStringLiteral("b")
                               << QString(q) + QStringLiteral("/a") + bs + bs + bs + bs +
                                      QStringLiteral("b") + q;
    // The launchers look for the first program before they undo "%%": the shell runs such a
    // path, given as its $0.
    const QString shell = QStringLiteral(R"("/bin/sh" "-c" "exec \\"\\$0\\"" )");
    // Every % is doubled: the single one becomes %% and the pair becomes %%%%. Once both layers
    // are undone, the shell's script reads exec "$0", and the path is the argument that follows
    // it.
    QTest::newRow("percent") << QStringLiteral("/a%f%%b")
                             << shell + q + QStringLiteral("/a%%f%%%%b") + q;
    // The path goes through the same two layers behind the shell prefix, while the equals sign
    // stays as it is.
    QTest::newRow("percent, quote, dollar and equals")
        << QStringLiteral("/x=1 %b $H \"q\"/quillmere")
        << shell + q + QStringLiteral(R"(/x=1 %%b \\$H \\"q\\"/quillmere)") + q;
    QTest::newRow("single quote and semicolon")
        << QStringLiteral("/it's;here") << QString(q) + QStringLiteral("/it's;here") + q;
    // Only the value layer touches these, hence a single backslash. A raw line feed would end the
    // Exec line early.
    QTest::newRow("line feed and tab")
        << QStringLiteral("/a\nb\tc") << QString(q) + QStringLiteral("/a\\nb\\tc") + q;
}

void TestDesktopEntry::execLine()
{
    QFETCH(QString, path);
    QFETCH(QString, line);
    const QByteArray text = DesktopEntry::forExecutable(path);
    // The line feeds on both sides make this match the whole line, so extra text before or after
    // the command fails.
    const QByteArray expected = "\nExec=" + line.toUtf8() + "\n";
    QVERIFY2(text.contains(expected), text.constData());
}

// The desktop's own launcher (GLib's, through `gio launch`) reads the entry and starts the
// program at exactly that path.
void TestDesktopEntry::launcherStartsThatProgram_data()
{
    QTest::addColumn<QString>("folderName");
    QTest::newRow("spaces") << QStringLiteral("My Apps");
    QTest::newRow("shell characters") << QStringLiteral("a\"b`c$d\\e");
    QTest::newRow("quote and semicolon") << QStringLiteral("it's; $(true)");
    QTest::newRow("percent") << QStringLiteral("100% done");
    QTest::newRow("percent, quote, dollar and equals") << QStringLiteral("x=1 %b $H \"q\"");
}

void TestDesktopEntry::launcherStartsThatProgram()
{
    QFETCH(QString, folderName);
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    // A machine without GLib's tool can't run this check, so it is skipped rather than failed.
    if (gio.isEmpty())
        QSKIP("gio is not installed");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(folderName);
    QVERIFY(QDir().mkpath(folder));
    // The program's own name holds a space, so every row tests that as well.
    const QString program = folder + QStringLiteral("/start me");
    QFile script(program);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script records the path it was started by. It writes to a second name and then renames,
    // so the marker never exists with only part of its text.
    script.write("#!/bin/sh\nprintf '%s' \"$0\" > \"$MARKER.part\" && mv \"$MARKER.part\" "
                 "\"$MARKER\"\n");
    script.close();
    // A newly created file is not executable, and the launcher has to run this one.
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const QString entryPath = dir.filePath(QStringLiteral("test.desktop"));
    QFile entry(entryPath);
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write(DesktopEntry::forExecutable(program));
    entry.close();

    const QString marker = dir.filePath(QStringLiteral("started"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The script learns where to write from the environment, because the Exec line carries nothing
    // but the program's path.
    environment.insert(QStringLiteral("MARKER"), marker);
    const ProcessRun run = ProcessRun::run(gio, {QStringLiteral("launch"), entryPath}, {},
                                           QuillmereTryMs, environment);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // The launcher may return before the program has done its work, so the marker is waited for.
    QTRY_VERIFY(QFile::exists(marker));
    QFile started(marker);
    QVERIFY(started.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(started.readAll()), program);
}

void TestDesktopEntry::entryText()
{
    // Compares the entire text, so a changed order of keys or a missing final line feed fails too.
    QCOMPARE(DesktopEntry::forExecutable(QStringLiteral("/usr/bin/quillmere")),
             QByteArray("[Desktop Entry]\nType=Application\nName=Quillmere\n"
                        "Exec=\"/usr/bin/quillmere\"\nIcon=app.quillmere\nTerminal=false\n"
                        "StartupWMClass=Quillmere\n"
                        "Categories=Network;RemoteAccess;\n"));
    const auto keys = DesktopEntry::read(DesktopEntry::forExecutable(QStringLiteral("/x/a\\b")));
    QVERIFY(keys);
    // The path holds a backslash because escaping changes it: reading the entry must give back
    // exactly the value that exec() made.
    QCOMPARE(keys->value(QStringLiteral("Exec")), DesktopEntry::exec(QStringLiteral("/x/a\\b")));
    QCOMPARE(keys->value(QStringLiteral("Type")), QStringLiteral("Application"));
    QCOMPARE(keys->value(QStringLiteral("Name")), QStringLiteral("Quillmere"));
}

void TestDesktopEntry::valuesRoundTrip()
{
    // These values break under careless escaping: a leading space is lost to trimming, and a
    // backslash followed by n must not come back as a line feed.
    const QStringList values{QStringLiteral(" leading space"), QStringLiteral("a\\b\\\\c"),
                             QStringLiteral("line\nbreak\ttab\rreturn"),
                             QStringLiteral("\\n literally")};
    for (const QString &value : values)
        QCOMPARE(DesktopEntry::unescapedValue(DesktopEntry::escapedValue(value)), value);
}

void TestDesktopEntry::read_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    // The expected value of Hidden, empty where the key is absent or the text is refused.
    QTest::addColumn<QString>("hidden");

    QTest::newRow("ours") << DesktopEntry::forExecutable(QStringLiteral("/q")) << true << QString();
    // Spaces around the equals sign and the CR are dropped, giving "true". The Hidden=false in the
    // later group must neither replace it nor count as a duplicate.
    QTest::newRow("comments, blank lines, CR LF, other groups")
        << QByteArray("# made by hand\r\n\r\n[Desktop Entry]\r\nHidden = true\r\n"
                      "[Desktop Action New]\r\nHidden=false\r\n")
        << true << QStringLiteral("true");
    // Empty input gives no result at all, not an empty set of keys.
    QTest::newRow("empty") << QByteArray() << false << QString();
    QTest::newRow("other format") << QByteArray("{\"Exec\": \"/q\"}") << false << QString();
    // The main group has to be the first one, although comments and blank lines may precede it.
    QTest::newRow("other group first")
        << QByteArray("[Other]\nA=b\n[Desktop Entry]\nExec=/q\n") << false << QString();
    QTest::newRow("key before any group")
        << QByteArray("Exec=/q\n[Desktop Entry]\n") << false << QString();
    QTest::newRow("main group twice")
        << QByteArray("[Desktop Entry]\nA=b\n[Desktop Entry]\n") << false << QString();
    // A repeated key makes the whole text invalid; neither the first nor the last value wins.
    QTest::newRow("key twice") << QByteArray("[Desktop Entry]\nExec=/a\nExec=/b\n") << false
                               << QString();
    QTest::newRow("line without =")
        << QByteArray("[Desktop Entry]\nExec /q\n") << false << QString();
    QTest::newRow("bad escape") << QByteArray("[Desktop Entry]\nExec=/q\\x\n") << false
                                << QString();
    // The bytes 0xFF and 0xFE never occur in UTF-8.
    QTest::newRow("not UTF-8") << QByteArray("[Desktop Entry]\nName=\xff\xfe\n") << false
                               << QString();
}

void TestDesktopEntry::read()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(QString, hidden);
    const auto keys = DesktopEntry::read(text);
    // Compared first, so that a refused text never reaches the lookup below.
    QCOMPARE(keys.has_value(), valid);
    if (keys)
        QCOMPARE(keys->value(QStringLiteral("Hidden")), hidden);
}

QTEST_GUILESS_MAIN(TestDesktopEntry)
#include "tst_desktopentry.moc"
