/*
 * Makes changes in a server folder through RemoteOperations and compares two things: the paths the
 * service reports and what a separate shell command finds on the server. connected() must come
 * first in a test, as it builds the connection and the service on it. run() turns an operation's
 * name from a data table into the matching call, so one test body covers them all. Each data row
 * starts with a reset folder and its own connection. The last test destroys the service in the
 * middle of a walk to see how the waiting coroutine ends.
 */
#include "AwaitTask.h"
#include "ServerFolderFixture.h"
#include "SocketFolder.h"
#include "platform/AwaitGuard.h"
#include "remote/RemoteOperations.h"
#include "remote/SFTPConnection.h"

#include <QCoroTask>

// The remote operations service on its own, over a connection of its own and without a
// browser (as the transfer queue, sync and the editor use it), against a real sshd; and the
// service going while one of its walks waits.
class TestRemoteOperations : public QObject, protected ServerFolderFixture {
    Q_OBJECT

    SocketFolder m_sockets;
    // Declared before the service, which is built on a reference to it, so that the service is
    // destroyed first.
    std::unique_ptr<SFTPConnection> m_connection;
    std::unique_ptr<RemoteOperations> m_operations;

    // A service over a connection of its own to the fixture.
    RemoteOperations &connected()
    {
        // Meant to be called once per test: a second call would replace the connection while the
        // earlier service still refers to the old one. cleanup() clears both between tests.
        m_connection = std::make_unique<SFTPConnection>(m_sshd.server(QStringLiteral("Fixture")),
                                                        m_sockets.next());
        // Awaited to the end, so the service starts out on a connection that is already up.
        awaitTask(m_connection->connect(0));
        m_operations = std::make_unique<RemoteOperations>(*m_connection);
        return *m_operations;
    }

    // The service takes absolute paths while the tables hold names relative to the work folder, so
    // "d/e" becomes m_work + "/d/e".
    QString at(const QString &relative) const { return m_work + QLatin1Char('/') + relative; }

    QStringList at(const QStringList &relatives) const
    {
        QStringList paths;
        for (const QString &relative : relatives)
            paths.append(at(relative));
        return paths;
    }

    // Runs one operation by name on the items (relative paths) with the text; the paths it
    // says it made.
    QStringList run(RemoteOperations &operations, const QString &operation,
                    const QStringList &items, const QString &text)
    {
        // Asks the server what each item is, since remove and setPermissions want the kind along
        // with the path. The -d test follows links, so a link to a folder would count as a folder,
        // and a missing item counts as a file.
        QList<RemoteOperations::Item> kinds;
        for (const QString &item : items) {
            const bool folder = remote(QStringLiteral("[ -d ") + Shell::quoted(item) +
                                       QStringLiteral(" ] && echo d"))
                                    .startsWith('d');
            kinds.append({at(item), folder ? RemoteFile::Kind::Folder : RemoteFile::Kind::File});
        }
        // An operation that yields no path becomes a list with one empty string, which the tables
        // write as QStringList{""}, not as an empty list.
        if (operation == QLatin1String("makeFolder"))
            return QStringList{awaitTask(operations.makeFolder(m_work, text)).value_or(QString())};
        if (operation == QLatin1String("makeFile"))
            return QStringList{awaitTask(operations.makeFile(m_work, text)).value_or(QString())};
        if (operation == QLatin1String("rename"))
            return QStringList{
                awaitTask(operations.rename(at(items.value(0)), text)).value_or(QString())};
        // A move or copy goes into the folder named by the text, or the test's folder.
        const QString into = text.isEmpty() ? m_work : at(text);
        if (operation == QLatin1String("move"))
            return awaitTask(operations.move(at(items), into)).made;
        if (operation == QLatin1String("copy"))
            return awaitTask(operations.copy(at(items), into)).made;
        // The text is read as octal, so "640" means rw-r-----. The two nullopts leave owner and
        // group alone, and the final true takes in what the folder holds.
        if (operation == QLatin1String("chmod"))
            return awaitTask(operations.setPermissions(kinds, text.toInt(nullptr, 8), std::nullopt,
                                                       std::nullopt, true))
                .made;
        // Reports no paths, so the tables expect an empty list and rely on the listing of the
        // server.
        if (operation == QLatin1String("remove")) {
            awaitTask(operations.remove(kinds));
            return {};
        }
        // Ends the program on a misspelt operation in a table, which could otherwise pass as an
        // empty result. It doesn't return, so no return statement is needed after it.
        qFatal("unknown operation");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_sockets.isValid());
        startServer();
    }
    void init() { resetWork(); }
    void cleanup()
    {
        // The service first, as it refers to the connection.
        m_operations.reset();
        m_connection.reset();
        m_settings.reset();
    }

    // Each change, with nothing but a connection: what it says it made and what the server
    // holds afterwards.
    void changesWithoutABrowser_data()
    {
        // The setup is a shell command run in the work folder; "true" does nothing. The last
        // column lists what the work folder holds at its top level afterwards, as name:size or
        // name:d, with a space between entries.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("made");
        QTest::addColumn<QString>("after");

        QTest::newRow("new folder, trimmed")
            << "true"
            << "makeFolder" << QStringList() << " \tnew " << QStringList{"new"} << "new:d";
        QTest::newRow("new empty file")
            << "true"
            << "makeFile" << QStringList() << "f.txt" << QStringList{"f.txt"} << "f.txt:0";
        // The size is 2 because echo writes the digit and a line end.
        QTest::newRow("rename") << "echo 1 > a"
                                << "rename" << QStringList{"a"} << "b" << QStringList{"b"} << "b:2";
        // The spaces are trimmed before the names are compared, so " a " is the item's own name:
        // no path comes back and the file stays.
        QTest::newRow("rename to its own name does nothing")
            << "echo 1 > a"
            << "rename" << QStringList{"a"} << " a " << QStringList{""} << "a:2";
        // An empty text makes the work folder the target, where n already exists, so the copy has
        // to find another name.
        QTest::newRow("copy beside itself takes a free name")
            << "echo 1 > n"
            << "copy" << QStringList{"n"} << "" << QStringList{"n copy"} << "n:2 n copy:2";
        QTest::newRow("copy a folder")
            << "mkdir -p d/e && echo 1 > d/e/f && mkdir t"
            << "copy" << QStringList{"d"} << "t" << QStringList{"t/d"} << "d:d t:d";
        // f goes into t, while g stays outside because t has a g already. The move reports no made
        // paths even for f, so the listing is what shows that it went.
        QTest::newRow("move skips what is there already")
            << "mkdir t && echo 1 > f && echo 2 > g && echo 3 > t/g"
            << "move" << QStringList{"f", "g"} << "t" << QStringList() << "g:2 t:d";
        QTest::newRow("remove a folder with what it holds")
            << "mkdir -p d/e && touch d/e/f k"
            << "remove" << QStringList{"d"} << "" << QStringList() << "k:0";
        // The top-level listing can't show modes, so the test body checks them separately for this
        // operation.
        QTest::newRow("permissions inside a folder")
            << "mkdir -p d/e && touch d/e/f"
            << "chmod" << QStringList{"d"} << "640" << QStringList() << "d:d";
    }

    void changesWithoutABrowser()
    {
        QFETCH(QString, setup);
        QFETCH(QString, operation);
        QFETCH(QStringList, items);
        QFETCH(QString, text);
        QFETCH(QStringList, made);
        QFETCH(QString, after);

        remote(setup);
        RemoteOperations &operations = connected();
        const QStringList said = run(operations, operation, items, text);
        QStringList expected;
        // An empty entry stays empty; at() would turn it into the work folder's path with a slash
        // at its end.
        for (const QString &path : made)
            expected.append(path.isEmpty() ? QString() : at(path));
        QCOMPARE(said, expected);
        // Each name with its size ("d" for a folder).
        const QString listing = QString::fromUtf8(
            remote(QStringLiteral("for f in *; do if [ -d \"$f\" ]; then printf '%s:d ' \"$f\"; "
                                  "else printf '%s:%s ' \"$f\" \"$(wc -c < \"$f\")\"; fi; done"))
                .trimmed());
        // The shell's * leaves out dot names and gives the rest sorted, so "n" comes before "n
        // copy". Reading through < makes wc print the count without the name.
        QCOMPARE(listing, after);
        // Folders gain execute wherever the mode grants read: 640 becomes 750 for d and d/e, while
        // the file gets 640 as given.
        if (operation == QLatin1String("chmod")) {
            QCOMPARE(modeOf(QStringLiteral("d")), QStringLiteral("750"));
            QCOMPARE(modeOf(QStringLiteral("d/e")), QStringLiteral("750"));
            QCOMPARE(modeOf(QStringLiteral("d/e/f")), QStringLiteral("640"));
        }
    }

    // A refusal is thrown as Refused, and nothing on the server changes.
    void refusalsChangeNothing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("a slash") << "makeFolder"
                                 << "a/b"
                                 << "A name can't be empty or have a slash in it.";
        QTest::newRow("a line break") << "makeFile"
                                      << "a\nb"
                                      << "A name can't have a line break in it.";
        // "taken" is a folder that the test makes next to the item, so the new name collides with
        // it.
        QTest::newRow("a taken name") << "rename"
                                      << "taken"
                                      << "There's already an item named “taken” in this folder.";
        // For a copy the text names the target folder. "missing" doesn't exist, so the refusal
        // comes from reading the target, not from the item.
        QTest::newRow("a folder that can't be read") << "copy"
                                                     << "missing"
                                                     << "Couldn't read “missing”.";
    }

    void refusalsChangeNothing()
    {
        QFETCH(QString, operation);
        QFETCH(QString, text);
        QFETCH(QString, message);
        remote(QStringLiteral("echo 1 > item && mkdir taken"));
        RemoteOperations &operations = connected();
        try {
            run(operations, operation, {QStringLiteral("item")}, text);
            // Reached only if the operation went through. An exception of another type isn't
            // caught here and fails the test too.
            QFAIL("not refused");
        } catch (const RemoteOperations::Refused &refused) {
            QCOMPARE(refused.message(), message);
        }
        // The item keeps its name, nothing new appears beside it, and the folder "taken" is still
        // empty.
        QCOMPARE(names(), (QStringList{QStringLiteral("item"), QStringLiteral("taken")}));
        QCOMPARE(names(QStringLiteral("taken")), QStringList());
    }

    // The service goes while one of its walks waits for the server: the walk ends with
    // AwaitGuard::Gone.
    void serviceGoesWhileAWalkWaits()
    {
        remote(QStringLiteral("mkdir -p d/e/f"));
        RemoteOperations &operations = connected();
        // A QCoro task starts running when it is called and goes on to its first real wait, so the
        // walk is already under way here.
        QCoro::Task<QList<RemoteOperations::TreeEntry>> walk =
            operations.tree(at(QStringLiteral("d")));
        // Makes sure the walk is waiting; had it finished already, the next step would prove
        // nothing.
        QVERIFY(!walk.isReady());
        // Only the service goes. The connection lives on, so the walk can still be resumed and
        // must notice then that its service is gone instead of touching it.
        m_operations.reset();
        QVERIFY_THROWS_EXCEPTION(AwaitGuard::Gone, awaitTask(std::move(walk)));
    }
};

QTEST_GUILESS_MAIN(TestRemoteOperations)
#include "tst_remoteoperations.moc"
