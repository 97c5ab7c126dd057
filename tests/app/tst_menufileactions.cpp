/*
 * Runs the File menu's save, export and import actions against real files in a temporary folder
 * and checks both what the user is told and what is left on disk or in the store. Before each row,
 * fresh windows and a new folder are made; both are gone after it. A test first queues its answers
 * for the file dialog and the message boxes, then calls the action, and then checks that nothing
 * unexpected came up before it looks at the result. Tests that need terminal output open a window
 * and wait for the shell's prompt first. Failures of access are brought about with file
 * permissions and a guard that gives up the process's rights for the length of the action.
 */
#include "ModalAnswers.h"
#include "TempSettings.h"
#include "TerminalWindowsFixture.h"
#include "TestHosts.h"
#include "Unprivileged.h"
#include "app/ui/MenuFileActions.h"
#include "kit/AppLanguage.h"
#include "model/HostStore.h"
#include "model/OpenWindows.h"
#include "platform/Defaults.h"
#include "terminal/TerminalRef.h"
#include "terminal/TerminalSession.h"
#include "terminal/TerminalSettings.h"
#include "terminal/WindowPanes.h"
#include "terminal/ui/PaneArea.h"
#include "terminal/ui/QuillmereTerminalView.h"
#include "window/ui/TerminalWindow.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened gives a marker text and not an empty array, so a comparison tells
// it from a file that is empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// True only if the file opened and took every byte. The file is closed when the function returns,
// so the data is there for the next reader.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

using TestHosts::server;

} // namespace

// The File menu's actions with real dialogs answered as a person would, and the terminal's
// output from the real ssh against the fixture's sshd.
class TestMenuFileActions : public QObject, TerminalWindowsFixture {
    Q_OBJECT
    QTemporaryDir m_config;
    // Made anew for each row, while the folder for the configuration lasts for the whole run.
    std::unique_ptr<QTemporaryDir> m_dir;

    // A shown terminal window on the fixture, its shell ready.
    TerminalWindow *openTerminal(const QString &name)
    {
        Session session;
        session.host = m_sshd.server(name);
        session.view = QStringLiteral("terminal");
        // This returns as soon as the window is open, and the result may be null. Callers check it
        // and then wait for the prompt's "$" before they type or save.
        TerminalWindow *window = TerminalWindow::open(session, *m_store, settings(), *m_open);
        return window;
    }

    // The view of the window's current pane, or null while there is no pane area yet. Callers that
    // wait therefore ask again on every try and test for null before they use it.
    static QuillmereTerminalView *viewOf(TerminalWindow *window)
    {
        return window->paneArea() ? window->paneArea()->terminalView(window->panes().current().id)
                                  : nullptr;
    }

    // Looks at the rows of the current snapshot, so it sees a full-screen program's screen too,
    // which the exported text leaves out. Rows are joined with line feeds, so text that wraps onto
    // a second row is not found.
    static bool shows(QuillmereTerminalView *view, const QString &text)
    {
        QStringList lines;
        for (const TerminalSnapshot::Row &row : view->emulator()->snapshot().rows)
            lines << row.text;
        return lines.join(QLatin1Char('\n')).contains(text);
    }

    // A folder in the temporary one that the unprivileged user may enter but not write, with
    // a file in it.
    QString readOnlyFolderWith(const QString &name, const QByteArray &content)
    {
        // The order matters: the file is written while its folder still allows it, and only then
        // are the rights taken away. The temporary folder itself must let others in, or the
        // unprivileged user could not reach the locked folder and would fail for the wrong reason.
        const QString folder = m_dir->filePath(QStringLiteral("locked"));
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + name;
        writeFile(path, content);
        QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ExeOwner | QFile::ReadOther |
                                                 QFile::ExeOther);
        // Without the write right, no file can be created, renamed or removed in the folder, which
        // also rules out writing a new file and moving it over the old one.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                          QFile::ExeOther);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadOther);
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The file dialog keeps its last folder in Qt's own settings: not in the user's.
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        startServer();
        // The texts in English as the program shows them, counts included.
        TempSettings language;
        AppLanguage::install(language.defaults());
    }

    void init()
    {
        // Runs before every data row, not just before every test, so no row sees the servers,
        // windows or files of another.
        freshWindows();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        // The windows go first, then the locked folder gets its write right back, since its file
        // could not be removed otherwise. In tests that made no such folder the call fails, and
        // that is ignored.
        closeWindows();
        // The locked folder goes with the rest.
        QFile::setPermissions(m_dir->filePath(QStringLiteral("locked")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_dir.reset();
    }

    // The normal screen with its scrollback, trimmed, as UTF-8 with one line feed at the end:
    // not what a full-screen program shows at the time.
    void saveOutput_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        // A slash would separate folders in a path, so the offered file name has a hyphen in its
        // place: "web/1" becomes "web-1".
        QTest::newRow("named server") << "web/1"
                                      << "web-1";
        QTest::newRow("address when the name is empty") << ""
                                                        << "127.0.0.1";
    }
    void saveOutput()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        TerminalWindow *window = openTerminal(name);
        QVERIFY(window);
        QuillmereTerminalView *view = viewOf(window);
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->emulator()->exportText().contains('$'), QuillmereTryMs);
        // The printed lines differ from the typed command, so only the output matches.
        view->send(
            QStringLiteral("printf 'al%sha   \\nbe%sa \\t\\nbad\\377b%ste\\n\\n\\n' p t y\r"));
        // The arguments p, t and y fill the three %s and give "alpha", "beta" and "byte", while
        // the typed line still reads "be%sa". The blanks, the tab, the byte \377 and the empty
        // lines at the end are there for the checks on the saved file.
        QTRY_VERIFY2_WITH_TIMEOUT(shows(view, QStringLiteral("beta")),
                                  view->emulator()->exportText().constData(), QuillmereTryMs);
        // Switches to the alternate screen, moves to its top left corner and prints "FULLXSCREEN".
        // The read keeps the command waiting, so that screen is still up while the output is
        // saved.
        view->send(QStringLiteral("printf '\\033[?1049h\\033[HFULL%sSCREEN   ' X; read x\r"));
        QTRY_VERIFY_WITH_TIMEOUT(shows(view, QStringLiteral("FULLXSCREEN")), QuillmereTryMs);

        const QString path = m_dir->filePath(QStringLiteral("out.txt"));
        ModalAnswers answers;
        // The answer has to be set before the action runs, because the dialog opens and closes
        // within that call.
        answers.chooseFile(path);
        MenuFileActions::saveOutput(window->focusedTerminal());
        QVERIFY2(answers.unexpected.isEmpty(), qPrintable(answers.unexpected.join(", ")));
        QVERIFY(answers.done());
        QCOMPARE(answers.modalities, QList<Qt::WindowModality>{Qt::ApplicationModal});
        const QRegularExpression offered(
            QRegularExpression::escape(title) +
            QStringLiteral(" \\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.txt"));
        QVERIFY2(offered.match(answers.offeredNames.value(0)).hasMatch(),
                 qPrintable(answers.offeredNames.value(0)));

        const QString saved = QString::fromUtf8(readAll(path));
        // The line feeds right after "alpha" and "beta" show that the blanks and the tab behind
        // them were dropped. The byte \377 is never valid in UTF-8 and has to come out as the
        // replacement character.
        QVERIFY2(saved.contains(QStringLiteral("\nalpha\nbeta\nbad\uFFFDbyte\n")),
                 qPrintable(saved));
        QVERIFY(!saved.contains(QStringLiteral("FULLXSCREEN")));
        // Together with the next check this asks for exactly one line feed at the end, although
        // the printed text ended in several.
        QVERIFY(saved.endsWith(QLatin1Char('\n')));
        QVERIFY(!saved.endsWith(QStringLiteral("\n\n")));
        const QStringList lines = saved.split(QLatin1Char('\n'));
        // An empty line equals its trimmed form, so the first half settles it and back() is never
        // called on an empty string. The second half lets lines with leading blanks pass: only
        // blanks at the end are ruled out.
        for (const QString &line : lines)
            QVERIFY2(line == line.trimmed() || !line.back().isSpace(), qPrintable(line));
        // Answers the waiting read, so the command can end before the window is closed.
        view->send(QStringLiteral("\r"));
    }

    // Cancelling the dialog writes nothing and says nothing; no terminal does nothing at all.
    void saveOutputCancelledOrWithoutTerminal()
    {
        ModalAnswers answers;
        // No answer is queued at this point, so a dialog opened without a terminal would be
        // counted as unexpected.
        MenuFileActions::saveOutput(std::nullopt);
        QVERIFY(answers.unexpected.isEmpty());

        TerminalWindow *window = openTerminal(QStringLiteral("web"));
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(viewOf(window) &&
                                     viewOf(window)->emulator()->exportText().contains('$'),
                                 QuillmereTryMs);
        // No path stands for a dialog that is cancelled.
        answers.chooseFile(std::nullopt);
        MenuFileActions::saveOutput(window->focusedTerminal());
        QVERIFY(answers.done());
        QVERIFY(answers.unexpected.isEmpty());
        QVERIFY(answers.messages.isEmpty());
        // The folder is new for this row and the test puts nothing in it, so any visible entry
        // would come from the cancelled save.
        QVERIFY(QDir(m_dir->path()).isEmpty());
    }

    // A folder that cannot be written: an alert with the error, the file there as it was.
    void writeFailureKeepsTheFile_data()
    {
        QTest::addColumn<bool>("output"); // else the server export
        QTest::newRow("save output") << true;
        QTest::newRow("export servers") << false;
    }
    void writeFailureKeepsTheFile()
    {
        QFETCH(bool, output);
        m_store->setHosts({server(QStringLiteral("web"), QStringLiteral("web.example"))});
        // Stays empty in the export row, which needs no terminal and only the store.
        std::optional<FocusedTerminal> terminal;
        if (output) {
            TerminalWindow *window = openTerminal(QStringLiteral("web"));
            QVERIFY(window);
            QTRY_VERIFY_WITH_TIMEOUT(viewOf(window) &&
                                         viewOf(window)->emulator()->exportText().contains('$'),
                                     QuillmereTryMs);
            // Taken before the rights are given up: the window and its ssh session are set up with
            // full rights, and only the writing is done without them.
            terminal = window->focusedTerminal();
        }
        const QString path = readOnlyFolderWith(QStringLiteral("kept.txt"), "as it was\n");

        ModalAnswers answers;
        // The answers are in the order in which the questions come: the file, the dialog's
        // question about replacing it, and last the alert about the failure.
        answers.chooseFile(path);
        answers.answerMessage(QStringLiteral("Yes")); // the dialog's "replace it?"
        answers.answerMessage();
        {
            // Permission bits do not hold back root, so without this guard the write would succeed
            // when the tests run as root. The block keeps it to the action alone; the files are
            // read back after it has ended.
            Unprivileged user;
            if (output)
                MenuFileActions::saveOutput(terminal);
            else
                MenuFileActions::exportBackup(*m_store);
        }
        QVERIFY2(answers.unexpected.isEmpty(), qPrintable(answers.unexpected.join(", ")));
        QVERIFY(answers.done());
        // The first message is the question about replacing the file, the second the alert, which
        // is why the checks below look at index 1.
        QCOMPARE(answers.messages.size(), 2);
        // The first letter is left out so that the text matches in upper and lower case.
        QVERIFY2(answers.messages.at(1).contains(QStringLiteral("ermission")),
                 qPrintable(answers.messages.at(1)));
        QCOMPARE(answers.buttons.at(1).size(), 1);
        QCOMPARE(answers.informative.at(1), QString());
        QCOMPARE(readAll(path), QByteArray("as it was\n"));
        // Hidden files are listed as well, so a temporary file left behind by the failed write
        // would show up.
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"kept.txt"});
    }

    // What is exported comes back: changed servers are put back in place, removed ones added.
    void exportThenImport()
    {
        Host web = server(QStringLiteral("web"), QStringLiteral("web.example"));
        Host db = server(QStringLiteral("db"), QStringLiteral("db.example"));
        Host mail = server(QString(), QStringLiteral("mail.example"));
        m_store->setHosts({web, db, mail});
        const QList<Host> exported = m_store->hosts();

        const QString path = m_dir->filePath(QStringLiteral("backup.json"));
        // A file already there makes the dialog ask before replacing it, and its old content must
        // be gone afterwards.
        QVERIFY(writeFile(path, "older export"));
        ModalAnswers answers;
        answers.chooseFile(path);
        answers.answerMessage(QStringLiteral("Yes")); // replace the older file
        MenuFileActions::exportBackup(*m_store);
        QVERIFY(answers.done());
        QVERIFY2(answers.unexpected.isEmpty(), qPrintable(answers.unexpected.join(", ")));
        QCOMPARE(answers.offeredNames, QStringList{"Quillmere-servers.json"});
        QCOMPARE(readAll(path), m_store->exportBackup());

        // A copy keeps the ID of the server it was made from, so the import has to recognise it as
        // "web" despite the new name.
        Host renamed = web;
        renamed.name = QStringLiteral("renamed");
        Host added = server(QStringLiteral("new"), QStringLiteral("new.example"));
        // The store now lacks "db" and "mail", has "web" under another name and holds one server
        // that the file does not know.
        m_store->setHosts({added, renamed});

        answers.chooseFile(path);
        answers.answerMessage();
        MenuFileActions::importBackup(*m_store);
        // Waited for, unlike the export above, since the message of an import may come after the
        // call has returned.
        QTRY_VERIFY(answers.done());
        QVERIFY2(answers.unexpected.isEmpty(), qPrintable(answers.unexpected.join(", ")));
        // Index 1, because the same object already holds the question about replacing the file.
        // The three servers counted are the one updated and the two added.
        QCOMPARE(
            answers.messages.value(1),
            QStringLiteral("Imported 3 servers. Existing servers with the same ID were updated."));
        QCOMPARE(answers.modalities.last(), Qt::ApplicationModal);
        // "new" is not in the file and stays first, "web" gets its old name back in second place,
        // and "db" and "mail" are appended in the file's order.
        const QList<Host> expected{added, web, db, mail};
        // The sizes are compared first, so that the loop cannot reach past the end of the store's
        // list.
        QCOMPARE(m_store->hosts().size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(m_store->hosts().at(i), expected.at(i));
    }

    // Servers whose port the server editor would not save come in with port 22, and the
    // alert names each with the port the file gave.
    void importRefusesPortsOutOfRange()
    {
        Host web = server(QStringLiteral("web"), QStringLiteral("web.example"));
        // The ports -1 and 0 lie below the range and 70000 above it, while 2222 is valid and must
        // come through unchanged.
        web.port = -1;
        Host mail = server(QString(), QStringLiteral("mail.example"));
        mail.port = 0;
        // A name that looks like placeholders: if the alert's text were filled in one argument
        // after another, the name's own "%1" would be replaced too.
        Host named = server(QStringLiteral("%2 and %1"), QStringLiteral("named.example"));
        named.port = 70000;
        Host db = server(QStringLiteral("db"), QStringLiteral("db.example"));
        db.port = 2222;
        m_store->setHosts({web, mail, named, db});
        const QString path = m_dir->filePath(QStringLiteral("ports.json"));
        // The export writes the ports as they are stored, which is how the file comes to hold
        // values out of range.
        QVERIFY(writeFile(path, m_store->exportBackup()));
        // Emptied so that all four come in as new servers and keep the order of the file.
        m_store->setHosts({});

        ModalAnswers answers;
        answers.chooseFile(path);
        answers.answerMessage();
        MenuFileActions::importBackup(*m_store);
        QTRY_VERIFY(answers.done());
        QVERIFY2(answers.unexpected.isEmpty(), qPrintable(answers.unexpected.join(", ")));
        // The server without a name is called by its address, and "db" is not mentioned, as its
        // port was kept.
        QCOMPARE(answers.messages,
                 QStringList{QStringLiteral(
                     "Imported 4 servers. Existing servers with the same ID were updated.\n\n"
                     "“web” had the port -1, which is not between 1 and 65535: it was imported "
                     "with port 22.\n\n"
                     "“mail.example” had the port 0, which is not between 1 and 65535: it was "
                     "imported with port 22.\n\n"
                     "“%2 and %1” had the port 70000, which is not between 1 and 65535: it was "
                     "imported with port 22.")});
        QList<int> ports;
        for (const Host &host : m_store->hosts())
            ports.append(host.port);
        QCOMPARE(ports, (QList<int>{22, 22, 22, 2222}));
        QCOMPARE(m_store->hosts().at(2).name, named.name);
    }

    // Whatever cannot be an export is refused with one message, and the store stays.
    void notAnExport_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text") << "text";
        QTest::newRow("foreign JSON") << "foreign";
        QTest::newRow("JSON array") << "array";
        QTest::newRow("unreadable") << "unreadable";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("over 50 MB") << "large";
    }
    void notAnExport()
    {
        QFETCH(QString, kind);
        m_store->setHosts({server(QStringLiteral("web"), QStringLiteral("web.example"))});
        // Also the content of the unreadable and the oversized file, so those two are refused for
        // their access or size and not for what they hold. The oversized one is filled up to 50 *
        // 1024 * 1024 + 1 = 52428801 bytes, one more than the 50 MB in the row's name.
        const QByteArray before = m_store->exportBackup();
        QString path = m_dir->filePath(QStringLiteral("in.json"));
        if (kind == QLatin1String("text")) {
            QVERIFY(writeFile(path, "hosts: web\n"));
        } else if (kind == QLatin1String("foreign")) {
            QVERIFY(writeFile(path, "{\"servers\": [{\"name\": \"web\"}]}"));
        } else if (kind == QLatin1String("array")) {
            QVERIFY(writeFile(path, "[1, 2, 3]"));
        } else if (kind == QLatin1String("unreadable")) {
            path = readOnlyFolderWith(QStringLiteral("in.json"), before);
            // Takes away the owner's read right too, after the helper has written the file.
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        } else if (kind == QLatin1String("fifo")) {
            // Opening a FIFO for reading waits until somebody opens it for writing, and nobody
            // does here. An import that simply opened the path would hang and not fail.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            // A real export followed by blanks (still JSON): too large to be one all the same.
            QVERIFY(
                writeFile(path, before + QByteArray(50 * 1024 * 1024 + 1 - before.size(), ' ')));
        }

        ModalAnswers answers;
        answers.chooseFile(path);
        answers.answerMessage();
        {
            // Only the unreadable file needs the guard, as root could read it in spite of its
            // permissions. In the other rows the pointer is empty and the import runs with full
            // rights.
            const auto user = kind == QLatin1String("unreadable") ? std::make_unique<Unprivileged>()
                                                                  : std::unique_ptr<Unprivileged>();
            MenuFileActions::importBackup(*m_store);
        }
        QTRY_VERIFY(answers.done());
        QVERIFY2(answers.unexpected.isEmpty(), qPrintable(answers.unexpected.join(", ")));
        QCOMPARE(answers.messages, QStringList{"This file is not a Quillmere export."});
        QCOMPARE(answers.buttons.value(0).size(), 1);
        // Comparing the whole export shows that a refused file changed no server, not just that
        // their number stayed the same.
        QCOMPARE(m_store->exportBackup(), before);
    }

    void importSSHConfig_data()
    {
        // Null and empty differ here: a null array means that no file is written at all.
        QTest::addColumn<QByteArray>("config");  // null: no file
        QTest::addColumn<QStringList>("stored"); // addresses; an import takes the alias as one
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("after");
        const QByteArray two = "Host web\n  HostName web.example\nHost db\n  HostName db.example\n";
        QTest::newRow("no file") << QByteArray() << QStringList{"web"} << "No ~/.ssh/config found."
                                 << QStringList{"web"};
        // The byte \xe9 is followed by a plain letter, which UTF-8 does not allow. The valid entry
        // for "web2" must not be imported either: the file is refused as a whole.
        QTest::newRow("not UTF-8")
            << QByteArray("# Serveur de d\xe9veloppement\nHost web2\n") << QStringList{"web"}
            << "Quillmere couldn't read ~/.ssh/config: it must be a readable file of UTF-8 text."
            << QStringList{"web"};
        // "web" is already stored, so of the two entries only "db" counts, and the message uses
        // the singular.
        QTest::newRow("one new server")
            << two << QStringList{"web"} << "Imported 1 server from ~/.ssh/config."
            << QStringList{"web", "db"};
        // "db", "mail", "cache" and "git" make four. The last two have no HostName line and are
        // imported all the same. New servers follow the stored ones in the file's order.
        QTest::newRow("new servers")
            << two + "Host mail\n  HostName mail.example\nHost cache\nHost git\n"
            << QStringList{"web"} << "Imported 4 servers from ~/.ssh/config."
            << QStringList{"web", "db", "mail", "cache", "git"};
        // The servers are stored in the other order than the file has them, and that order must
        // survive an import that finds nothing new.
        QTest::newRow("all known")
            << two << QStringList{"db", "web"} << "No new servers found in ~/.ssh/config."
            << QStringList{"db", "web"};
    }
    void importSSHConfig()
    {
        QFETCH(QByteArray, config);
        QFETCH(QStringList, stored);
        QFETCH(QString, message);
        QFETCH(QStringList, after);
        const QByteArray home = qgetenv("HOME");
        // The import looks for the file below the home folder, so the temporary folder takes its
        // place for the length of the call.
        qputenv("HOME", QFile::encodeName(m_dir->path()));
        if (!config.isNull()) {
            QDir().mkpath(m_dir->filePath(QStringLiteral(".ssh")));
            QVERIFY(writeFile(m_dir->filePath(QStringLiteral(".ssh/config")), config));
        }
        QList<Host> hosts;
        for (const QString &address : stored)
            hosts << server(QString(), address);
        m_store->setHosts(hosts);

        ModalAnswers answers;
        answers.answerMessage();
        MenuFileActions::importSSHConfig(*m_store);
        // Put back before the results are checked, because a failing check leaves the function at
        // once.
        qputenv("HOME", home);
        QVERIFY(answers.done());
        QCOMPARE(answers.messages, QStringList{message});
        QCOMPARE(answers.buttons.value(0).size(), 1);
        QStringList addresses;
        for (const Host &host : m_store->hosts())
            addresses << host.address;
        QCOMPARE(addresses, after);
    }
};

QTEST_MAIN(TestMenuFileActions)
#include "tst_menufileactions.moc"
