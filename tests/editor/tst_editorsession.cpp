#include "ServerServicesFixture.h"
#include "editor/EditorEvents.h"
#include "editor/EditorSession.h"
#include "editor/SingleFiles.h"
#include "files/BrowserHolds.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTimer>
#include <functional>
#include <memory>

Q_DECLARE_METATYPE(RemoteFile)

using State = EditorSession::State;
using States = QList<State>;

namespace {

RemoteFile fileRow(const QString &name, RemoteFile::Kind kind = RemoteFile::Kind::File,
                   qint64 size = 10)
{
    RemoteFile file;
    file.name = name;
    file.kind = kind;
    file.size = size;
    file.mode = kind == RemoteFile::Kind::Link ? QStringLiteral("lrwxrwxrwx")
                                               : QStringLiteral("-rw-r--r--");
    return file;
}

} // namespace

// One file open in the editor, without a window: read through the server's single files on the
// real sshd, edited by handing it text, and written back after the check for changes on the
// server, with its states, failures and questions as the window would show them.
class TestEditorSession : public QObject, protected ServerServicesFixture {
    Q_OBJECT

private:
    QTemporaryDir m_cache;
    std::unique_ptr<ServerOnSshd> m_server;
    std::unique_ptr<EditorSession> m_session;
    // Every state the session went to, in order.
    States m_states;
    // The names the replace question was asked about, its answer, and what the test does
    // while it is asked.
    QStringList m_asked;
    bool m_replace = false;
    std::function<void()> m_whileAsked;
    // What the shell was told of edited texts, oldest first.
    struct Told {
        const void *editor;
        QString name;
        bool edited;
    };
    QList<Told> m_told;

    QCoro::Task<bool> answer(QString name)
    {
        m_asked.append(name);
        if (m_whileAsked)
            m_whileAsked();
        co_return m_replace;
    }

    // A session of a file of the test's folder, not read yet.
    EditorSession &session(const RemoteFile &file)
    {
        if (!m_server) {
            m_server = server();
            startAtWork(*m_server);
        }
        m_session =
            std::make_unique<EditorSession>(file, m_work, m_server->edited(), [this](QString name) {
                return answer(std::move(name));
            });
        connect(m_session.get(), &EditorSession::stateChanged, this,
                [this] { m_states.append(m_session->state()); });
        return *m_session;
    }
    // The same, read: its state is what load() left.
    EditorSession &loaded(const QString &name)
    {
        EditorSession &opened = session(fileRow(name));
        awaitTask(opened.load());
        return opened;
    }

    QByteArray onServer(const QString &name) const
    {
        return remote(QStringLiteral("cat -- ") + Shell::quoted(name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_cache.isValid());
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
        startServer();
        connect(&EditorEvents::instance(), &EditorEvents::editedChanged, this,
                [this](const void *editor, const QString &name, bool edited) {
                    m_told.append({editor, name, edited});
                });
    }
    void init()
    {
        resetWork();
        remote(QStringLiteral("printf 'hello\\n' > a.txt"));
        m_states.clear();
        m_asked.clear();
        m_replace = false;
        m_whileAsked = nullptr;
        m_told.clear();
    }
    void cleanup()
    {
        m_session.reset();
        m_server.reset();
        m_settings.reset();
    }

    // Rows over the limit, and what is no regular file, are refused before a session is
    // made; a link is checked where it leads, while loading.
    void refusalAtOpening_data()
    {
        QTest::addColumn<RemoteFile>("file");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("exactly the limit")
            << fileRow(QStringLiteral("big.txt"), RemoteFile::Kind::File, 5'000'000) << QString();
        QTest::newRow("one byte over")
            << fileRow(QStringLiteral("big.txt"), RemoteFile::Kind::File, 5'000'001)
            << QStringLiteral("\u201Cbig.txt\u201D is too big for the editor (at most 5 MB).");
        RemoteFile device = fileRow(QStringLiteral("zero"));
        device.mode = QStringLiteral("crw-rw-rw-");
        QTest::newRow("device") << device
                                << QStringLiteral("\u201Czero\u201D isn't a regular file.");
        QTest::newRow("folder") << fileRow(QStringLiteral("etc"), RemoteFile::Kind::Folder)
                                << QStringLiteral("\u201Cetc\u201D isn't a regular file.");
        QTest::newRow("link") << fileRow(QStringLiteral("link"), RemoteFile::Kind::Link)
                              << QString();
    }
    void refusalAtOpening()
    {
        QFETCH(RemoteFile, file);
        QFETCH(QString, refusal);
        QCOMPARE(EditorSession::refusal(file).value_or(QString()), refusal);
    }

    // The title names the file, the server (its address when it has no name) and the folder
    // ("/" for the root) on one line; a name's "[*]" is no place for the modified mark.
    void title_data()
    {
        QTest::addColumn<QString>("serverName");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("named server")
            << QStringLiteral("Web") << QStringLiteral("/srv/www") << QStringLiteral("a.txt")
            << QStringLiteral("a.txt \u2014 Web \u2013 /srv/www");
        QTest::newRow("server without a name, root folder")
            << QString() << QStringLiteral("/") << QStringLiteral("a.txt")
            << QStringLiteral("a.txt \u2014 web.example \u2013 /");
        QTest::newRow("line break and mark in the name")
            << QStringLiteral("Web") << QStringLiteral("/srv") << QStringLiteral("a\nb[*]")
            << QStringLiteral("a\uFFFDb[*][*] \u2014 Web \u2013 /srv");
    }
    void title()
    {
        QFETCH(QString, serverName);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, title);
        Host host = m_sshd.server(QStringLiteral("Fixture"));
        host.name = serverName;
        host.address = QStringLiteral("web.example");
        const std::unique_ptr<ServerOnSshd> server =
            m_servers.server(host, m_settings->defaults(), folder);
        const EditorSession session(fileRow(name), folder, server->edited(), {});
        QCOMPARE(session.title(), title);
    }

    // Before the file is read there is nothing to save or to ask about, whatever the text.
    void loadingIsNeverEdited()
    {
        EditorSession &opened = session(fileRow(QStringLiteral("a.txt")));
        QCOMPARE(opened.state(), State::Loading);
        QCOMPARE(opened.heading(), QStringLiteral("Opening \u201Ca.txt\u201D\u2026"));
        opened.setText(QStringLiteral("typed"));
        QVERIFY(!opened.edited());
        QVERIFY(!opened.canSave());
        QVERIFY(!opened.asksBeforeClose());
        QCOMPARE(opened.status(), QString());
        awaitTask(opened.save());
        QCOMPARE(m_states, States());
        QCOMPARE(onServer(QStringLiteral("a.txt")), QByteArray("hello\n"));
    }

    // Read, edited, saved: each step's state and what the window shows of it, and the shell
    // told of the edited text.
    void loadsEditsAndSaves()
    {
        EditorSession &opened = loaded(QStringLiteral("a.txt"));
        QCOMPARE(m_states, States{State::Ready});
        QCOMPARE(opened.text(), QStringLiteral("hello\n"));
        QCOMPARE(opened.saved(), QStringLiteral("hello\n"));
        QCOMPARE(opened.heading(), QString());
        QCOMPARE(opened.status(), QStringLiteral("Saved on the server"));
        QVERIFY(!opened.edited());
        QVERIFY(!opened.canSave());
        // Nothing to save: nothing happens.
        awaitTask(opened.save());
        QCOMPARE(m_states, States{State::Ready});

        opened.setText(QStringLiteral("Hi hello\n"));
        QVERIFY(opened.edited());
        QVERIFY(opened.canSave());
        QCOMPARE(opened.status(), QStringLiteral("Edited"));
        QCOMPARE(m_told.size(), 1);
        QCOMPARE(m_told.at(0).editor, static_cast<const void *>(&opened));
        QCOMPARE(m_told.at(0).name, QStringLiteral("a.txt"));
        QVERIFY(m_told.at(0).edited);

        awaitTask(opened.save());
        QCOMPARE(m_states, (States{State::Ready, State::Saving, State::Ready}));
        QCOMPARE(onServer(QStringLiteral("a.txt")), QByteArray("Hi hello\n"));
        QCOMPARE(opened.saved(), QStringLiteral("Hi hello\n"));
        QVERIFY(!opened.edited());
        QVERIFY(!opened.problem());
        QCOMPARE(opened.status(), QStringLiteral("Saved on the server"));
        QCOMPARE(m_asked, QStringList());
        QCOMPARE(m_told.size(), 2);
        QVERIFY(!m_told.at(1).edited);
    }

    // A file that can't be read for the editor: failed, with the reason, "Can't Open" and
    // nothing to save.
    void loadFails_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<RemoteFile>("file");
        QTest::addColumn<QString>("failure");
        QTest::newRow("not text") << QStringLiteral("printf 'a\\000b' > b.bin")
                                  << fileRow(QStringLiteral("b.bin"))
                                  << QStringLiteral(
                                         "This isn't a text file Quillmere can edit (UTF-8).");
        QTest::newRow("line break in the name")
            << QStringLiteral("true") << fileRow(QStringLiteral("a\nb"))
            << QStringLiteral("Quillmere can't open names with a line break.");
        QTest::newRow("link to a file over the limit")
            << QStringLiteral("head -c 5000001 /dev/zero > big && ln -s big link")
            << fileRow(QStringLiteral("link"), RemoteFile::Kind::Link)
            << QStringLiteral("\u201Clink\u201D is too big for the editor (at most 5 MB).");
        QTest::newRow("link to a device")
            << QStringLiteral("ln -s /dev/zero link")
            << fileRow(QStringLiteral("link"), RemoteFile::Kind::Link)
            << QStringLiteral("\u201Clink\u201D isn't a regular file.");
    }
    void loadFails()
    {
        QFETCH(QString, script);
        QFETCH(RemoteFile, file);
        QFETCH(QString, failure);
        remote(script);
        EditorSession &opened = session(file);
        awaitTask(opened.load());
        QCOMPARE(m_states, States{State::Failed});
        QCOMPARE(opened.failure(), failure);
        QCOMPARE(opened.heading(),
                 QStringLiteral("Can't Open \u201C") + file.name + QStringLiteral("\u201D"));
        QCOMPARE(opened.status(), QString());
        opened.setText(QStringLiteral("typed"));
        QVERIFY(!opened.edited());
        QVERIFY(!opened.canSave());
        QVERIFY(!opened.asksBeforeClose());
    }

    // A server handed over without single files can't be read: the editor says so, whether
    // the file is read at once or a link is first looked up where it leads, and nothing
    // changed on the server.
    void withoutSingleFilesRefuses_data()
    {
        QTest::addColumn<RemoteFile>("file");
        QTest::newRow("file") << fileRow(QStringLiteral("a.txt"));
        QTest::newRow("link") << fileRow(QStringLiteral("link"), RemoteFile::Kind::Link);
    }
    void withoutSingleFilesRefuses()
    {
        QFETCH(RemoteFile, file);
        remote(QStringLiteral("ln -s a.txt link"));
        std::unique_ptr<ServerOnSshd> bare = this->server();
        startAtWork(*bare);
        // The server as a window composed without single files hands it over.
        const EditedServer server{&bare->session(), nullptr, &m_settings->defaults()};
        {
            EditorSession opened(file, m_work, server, {});
            awaitTask(opened.load());
            QCOMPARE(opened.state(), State::Failed);
            QCOMPARE(opened.failure(), QStringLiteral("Quillmere can't edit files here."));
            QVERIFY(!opened.canSave());
        }
        QCOMPARE(onServer(QStringLiteral("a.txt")), QByteArray("hello\n"));
        awaitTask(bare->close());
    }

    // Try Again reads the file again, and a link to a text file within the limit reads what
    // it leads to.
    void tryAgainReads()
    {
        remote(QStringLiteral("printf 'a\\000b' > b.txt && ln -s b.txt link"));
        EditorSession &opened = session(fileRow(QStringLiteral("link"), RemoteFile::Kind::Link));
        awaitTask(opened.load());
        QCOMPARE(m_states, States{State::Failed});
        remote(QStringLiteral("printf 'text now\\n' > b.txt"));
        awaitTask(opened.load());
        QCOMPARE(m_states, (States{State::Failed, State::Loading, State::Ready}));
        QCOMPARE(opened.failure(), QString());
        QCOMPARE(opened.text(), QStringLiteral("text now\n"));
        QVERIFY(!opened.edited());
    }

    // A write that fails leaves the text edited with the problem shown and Save possible; the
    // next save that succeeds clears the problem.
    void saveFails()
    {
        EditorSession &opened = loaded(QStringLiteral("a.txt"));
        opened.setText(QStringLiteral("mine\n"));
        remote(QStringLiteral("chmod 444 a.txt && chmod 555 ."));
        QSignalSpy problems(&opened, &EditorSession::problemChanged);
        awaitTask(opened.save());
        QCOMPARE(m_states, (States{State::Ready, State::Saving, State::Ready}));
        QCOMPARE(problems.count(), 1);
        const QString problem = opened.problem().value_or(QString());
        QVERIFY(!problem.isEmpty());
        QCOMPARE(opened.status(), problem);
        QVERIFY(opened.edited());
        QVERIFY(opened.canSave());
        QVERIFY(opened.asksBeforeClose());
        QCOMPARE(opened.saved(), QStringLiteral("hello\n"));
        QCOMPARE(onServer(QStringLiteral("a.txt")), QByteArray("hello\n"));

        remote(QStringLiteral("chmod 755 . && chmod 644 a.txt"));
        awaitTask(opened.save());
        QCOMPARE(problems.count(), 2);
        QVERIFY(!opened.problem());
        QVERIFY(!opened.edited());
        QCOMPARE(onServer(QStringLiteral("a.txt")), QByteArray("mine\n"));
        QCOMPARE(m_asked, QStringList());
    }

    // The server's copy changed since it was read: the question, whose "Don't Save" writes
    // nothing and leaves the text edited, and whose "Replace" writes. A copy that no longer
    // reads as text but is there counts as changed; one that is gone is written again without
    // a question.
    void changedOnTheServer_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QByteArray>("after");
        const QByteArray mine("mine hello\n");
        QTest::newRow("unchanged") << QStringLiteral("true") << false << false << mine;
        QTest::newRow("changed, don't save") << QStringLiteral("printf 'theirs\\n' > a.txt")
                                             << false << true << QByteArray("theirs\n");
        QTest::newRow("changed, replace")
            << QStringLiteral("printf 'theirs\\n' > a.txt") << true << true << mine;
        QTest::newRow("line end alone changed") << QStringLiteral("printf 'hello\\r\\n' > a.txt")
                                                << false << true << QByteArray("hello\r\n");
        QTest::newRow("no longer text") << QStringLiteral("printf 'bin\\000ary' > a.txt") << false
                                        << true << QByteArray("bin\0ary", 7);
        QTest::newRow("deleted") << QStringLiteral("rm a.txt") << false << false << mine;
    }
    void changedOnTheServer()
    {
        QFETCH(QString, change);
        QFETCH(bool, replace);
        QFETCH(bool, asked);
        QFETCH(QByteArray, after);
        m_replace = replace;
        EditorSession &opened = loaded(QStringLiteral("a.txt"));
        opened.setText(QStringLiteral("mine hello\n"));
        remote(change);
        awaitTask(opened.save());
        QCOMPARE(m_asked, asked ? QStringList{QStringLiteral("a.txt")} : QStringList());
        QCOMPARE(onServer(QStringLiteral("a.txt")), after);
        const bool written = !asked || replace;
        const States states =
            written ? States{State::Ready, State::Saving, State::Ready} : States{State::Ready};
        QCOMPARE(m_states, states);
        QCOMPARE(opened.edited(), !written);
        QCOMPARE(opened.text(), QStringLiteral("mine hello\n"));
        QVERIFY(!opened.problem());
    }

    // A save while one runs does nothing: it would take the first one's write for a change.
    void oneSaveAtATime()
    {
        m_replace = true;
        EditorSession &opened = loaded(QStringLiteral("a.txt"));
        opened.setText(QStringLiteral("mine hello\n"));
        remote(QStringLiteral("printf 'theirs\\n' > a.txt"));
        bool secondDone = false;
        m_whileAsked = [&] {
            QCoro::Task<void> second = opened.save();
            secondDone = second.isReady();
        };
        awaitTask(opened.save());
        QVERIFY(secondDone);
        QCOMPARE(m_asked, QStringList{QStringLiteral("a.txt")});
        QCOMPARE(m_states, (States{State::Ready, State::Saving, State::Ready}));
        QCOMPARE(onServer(QStringLiteral("a.txt")), QByteArray("mine hello\n"));
    }

    // Text typed while the write runs was not written: it stays edited.
    void typingDuringTheWriteStaysEdited()
    {
        EditorSession &opened = loaded(QStringLiteral("a.txt"));
        opened.setText(QStringLiteral("first\n"));
        connect(&opened, &EditorSession::stateChanged, this, [&opened] {
            if (opened.state() == State::Saving)
                QTimer::singleShot(0, &opened,
                                   [&opened] { opened.setText(QStringLiteral("first second\n")); });
        });
        awaitTask(opened.save());
        QCOMPARE(onServer(QStringLiteral("a.txt")), QByteArray("first\n"));
        QCOMPARE(opened.saved(), QStringLiteral("first\n"));
        QCOMPARE(opened.text(), QStringLiteral("first second\n"));
        QVERIFY(opened.edited());
        QCOMPARE(opened.status(), QStringLiteral("Edited"));
    }

    // Closing asks only about an edited text, and not once the editor closes itself; when
    // the session ends it is edited no more, for the shell too, and lets its browser go.
    void closingAndEnding()
    {
        EditorSession &opened = loaded(QStringLiteral("a.txt"));
        QVERIFY(BrowserHolds::held(&m_server->session()));
        QVERIFY(!opened.asksBeforeClose());
        opened.setText(QStringLiteral("x"));
        QVERIFY(opened.asksBeforeClose());
        awaitTask(opened.save());
        QVERIFY(!opened.asksBeforeClose());
        opened.setText(QStringLiteral("y"));
        QVERIFY(opened.asksBeforeClose());
        opened.setClosing();
        QVERIFY(opened.closing());
        QVERIFY(!opened.asksBeforeClose());

        m_told.clear();
        opened.end();
        QVERIFY(!opened.edited());
        QCOMPARE(m_told.size(), 1);
        QCOMPARE(m_told.at(0).editor, static_cast<const void *>(&opened));
        QVERIFY(!m_told.at(0).edited);
        QVERIFY(!BrowserHolds::held(&m_server->session()));
        opened.setText(QStringLiteral("z"));
        QVERIFY(!opened.edited());
        QCOMPARE(m_told.size(), 1);
    }

    // A session that goes without ending lets its browser go too.
    void goingLetsTheBrowserGo()
    {
        session(fileRow(QStringLiteral("a.txt")));
        QVERIFY(BrowserHolds::held(&m_server->session()));
        m_session.reset();
        QVERIFY(!BrowserHolds::held(&m_server->session()));
    }
};

QTEST_GUILESS_MAIN(TestEditorSession)
#include "tst_editorsession.moc"
