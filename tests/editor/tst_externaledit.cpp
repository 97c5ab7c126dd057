#include "QueueOf.h"
#include "RemoteChangesFixture.h"
#include "editor/ExternalEdit.h"
#include "editor/ExternalEdits.h"
#include "editor/SingleFiles.h"
#include "platform/FileManager.h"
#include "platform/RuntimeDir.h"
#include "remote/LocalPaths.h"
#include "transfers/TransferList.h"
#include "transfers/TransferLog.h"
#include "transfers/TransferQueue.h"
#include "transfers/TransferSettings.h"
#include "window/WindowServices.h"

#include <QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The look of the watchers under test.
constexpr int Interval = 50;

// Lets a watcher look at its copy several times more, counted on its timer: what the checks
// after it say is that its later looks send (or start) nothing more; checked at once, they
// would pass before any further look could have done anything.
void letWatcherLookSeveralTimes(ExternalEdit *watcher)
{
    QTimer *timer = watcher->findChild<QTimer *>();
    QVERIFY(timer);
    QSignalSpy looks(timer, &QTimer::timeout);
    QTRY_VERIFY(looks.count() >= 8);
}

const QString StandIn = QStringLiteral("quillmere-standin.desktop");

bool write(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

QByteArray content(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

uint localMode(const QString &path)
{
    struct stat info {};
    return ::lstat(LocalPaths::bytes(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

// Server files edited in another application, against a real sshd: each is downloaded into a
// private copy, handed to an application (a stand-in desktop entry that records its
// arguments) and sent back when the copy, rewritten here as an editor would, has settled.
class TestExternalEdit : public QObject, protected RemoteChangesFixture {
    Q_OBJECT
public:
    // Its browsers edit in other applications, sending copies back through their queues.
    TestExternalEdit()
        : RemoteChangesFixture(
              BrowserServices()
                  .withTransfers(WindowServices::transfers())
                  .withEditing(&WindowServices::editing)
                  .withEdits(WindowServices::edits([this](QString) -> QCoro::Task<bool> {
                      ++m_asked;
                      if (m_whileAsked)
                          m_whileAsked();
                      co_return m_replace;
                  })))
    {
    }

private:
    QTemporaryDir m_cache;
    QTemporaryDir m_data;
    QTemporaryDir m_state;
    QTemporaryDir m_local;
    std::unique_ptr<FileBrowser> m_browser;
    std::unique_ptr<FileManager::OpenerOverride> m_opener;
    QList<QUrl> m_opened;
    // The replace question: how often it was asked, its answer, and what happens meanwhile.
    int m_asked = 0;
    bool m_replace = true;
    std::function<void()> m_whileAsked;

    QString record() const { return m_local.filePath(QStringLiteral("record")); }
    QString marker() const { return m_local.filePath(QStringLiteral("marker")); }
    // The paths the stand-in was started with, oldest first.
    QStringList launched() const
    {
        QStringList lines = QString::fromUtf8(content(record())).split(QLatin1Char('\n'));
        lines.removeAll(QString());
        return QFileInfo::exists(record()) ? lines : QStringList();
    }

    const TransferList &list() { return queueOf(*m_browser).transfers(); }
    int doneEntries()
    {
        int done = 0;
        for (qsizetype row = 0; row < list().count(); ++row)
            done += list().at(row).isDone() ? 1 : 0;
        return done;
    }
    int failedEntries()
    {
        int failed = 0;
        for (qsizetype row = 0; row < list().count(); ++row)
            failed += list().at(row).error ? 1 : 0;
        return failed;
    }
    int puts() const { return int(batchesWith(QStringLiteral("put ")).size()); }
    int gets(const QString &path) const
    {
        const QString quoted = QLatin1Char('"') + path + QLatin1Char('"');
        int found = 0;
        for (const QString &line : getLines())
            found += line.startsWith(QStringLiteral("get ") + quoted + QLatin1Char(' ')) ? 1 : 0;
        return found;
    }

    void startBrowser()
    {
        m_browser = browser(m_sshd);
        startAtWork(*m_browser, m_work);
        qobject_cast<ExternalEdits *>(m_browser->services().edits(*m_browser))
            ->setInterval(Interval);
    }

    // Puts a file on the server and lists the folder again.
    void serverFile(const QString &name, const QByteArray &data, const QString &mode = {})
    {
        const ProcessRun run = m_sshd.asTestUser(
            QStringLiteral("cat > ") + Shell::quoted(m_work + QLatin1Char('/') + name) +
                (mode.isEmpty() ? QString()
                                : QStringLiteral(" && chmod ") + mode + QLatin1Char(' ') +
                                      Shell::quoted(m_work + QLatin1Char('/') + name)),
            data);
        QCOMPARE(run.exitCode, 0);
        if (m_browser)
            QVERIFY(awaitTask(m_browser->open(m_work, true, false)).value_or(false));
    }

    QString remotePath(const QString &name) const { return m_work + QLatin1Char('/') + name; }

    // Starts editing the server file and waits for its watcher.
    ExternalEdit *edit(const QString &name, const std::optional<QString> &app = StandIn)
    {
        m_browser->edit(row(*m_browser, name), app);
        const QString path = remotePath(name);
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(
                m_browser->services().edits(*m_browser)->externalEdits().contains(path),
                QuillmereTryMs);
        }();
        return m_browser->services().edits(*m_browser)->externalEdits().value(path);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_cache.isValid() && m_data.isValid() && m_state.isValid() && m_local.isValid());
        // Before GIO's first look at the desktop's applications.
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
        // The system's folders stay: they hold the types of files (shared-mime-info).
        qputenv("XDG_CONFIG_HOME", m_data.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_STATE_HOME", m_state.path().toUtf8());
        const QString script = m_local.filePath(QStringLiteral("standin.sh"));
        QVERIFY(write(script, "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\" >> " +
                                  Shell::quoted(record()).toUtf8() + "; done\n"));
        QVERIFY(QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner));
        QVERIFY(QDir().mkpath(m_data.filePath(QStringLiteral("applications"))));
        QVERIFY(write(m_data.filePath(QStringLiteral("applications/") + StandIn),
                      "[Desktop Entry]\nType=Application\nName=Stand-in\nExec=" + script.toUtf8() +
                          " %f\nMimeType=text/plain;\n"));
        startServer();
    }

    void init()
    {
        resetWork();
        qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8());
        LocalPaths::removeAll(m_cache.filePath(QStringLiteral("Quillmere")));
        QFile::remove(record());
        QFile::remove(marker());
        QFile::remove(TransferLog::filePath());
        m_settings->defaults().set(Settings::FilesLogTransfers, true);
        m_opened.clear();
        m_opener = std::make_unique<FileManager::OpenerOverride>([this](const QUrl &url) {
            m_opened.append(url);
            return true;
        });
        m_asked = 0;
        m_replace = true;
        m_whileAsked = {};
        m_sshd.clearBatches();
    }

    void cleanup()
    {
        if (m_browser)
            awaitTask(m_browser->close());
        m_browser.reset();
        m_opener.reset();
    }

    // The copy is private, goes to the chosen application, and comes back once it settled:
    // two saves within one look go as one send of the last.
    void twoSavesSendOnce()
    {
        serverFile(QStringLiteral("notes.txt"), "one\n");
        startBrowser();
        ExternalEdit *watcher = edit(QStringLiteral("notes.txt"));
        QVERIFY(watcher);
        QSignalSpy sent(m_browser->services().edits(*m_browser), &FileEdits::sent);
        const QString copy = watcher->local();
        QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("notes.txt"));
        QVERIFY(QFileInfo(copy).path().startsWith(RuntimeDir::temporaryFolder().path +
                                                  QStringLiteral("/Quillmere-")));
        QCOMPARE(localMode(copy), 0600u);
        QCOMPARE(content(copy), QByteArray("one\n"));
        QTRY_COMPARE(launched(), QStringList{copy});
        QVERIFY(write(copy, "two two\n"));
        QVERIFY(write(copy, "three three three\n"));
        QTRY_COMPARE_WITH_TIMEOUT(doneEntries(), 1, QuillmereTryMs);
        letWatcherLookSeveralTimes(watcher);
        QCOMPARE(doneEntries(), 1);
        QCOMPARE(puts(), 1);
        QCOMPARE(contentOf(QStringLiteral("notes.txt")), QStringLiteral("three three three\n"));
        QCOMPARE(list().at(0).name, QStringLiteral("notes.txt"));
        QCOMPARE(list().at(0).detail, m_work);
        QVERIFY(list().at(0).upload);
        QCOMPARE(m_asked, 0);
        QVERIFY(content(TransferLog::filePath()).contains("\tupload\tnotes.txt\t"));
        // Said once, and the list shows the new size.
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.at(0).at(0).toString(), remotePath(QStringLiteral("notes.txt")));
        QTRY_COMPARE(row(*m_browser, QStringLiteral("notes.txt")).size, qint64(18));
    }

    // A save made while a send runs goes in a send of its own after it.
    void changeDuringSendGoesAfter()
    {
        serverFile(QStringLiteral("a.txt"), "server\n");
        startBrowser();
        ExternalEdit *watcher = edit(QStringLiteral("a.txt"));
        QVERIFY(watcher);
        const QString copy = watcher->local();
        // The server changed meanwhile: the question is asked while the send runs.
        serverFile(QStringLiteral("a.txt"), "changed there\n");
        m_whileAsked = [copy] { QVERIFY(write(copy, "second save, longer\n")); };
        QVERIFY(write(copy, "first\n"));
        QTRY_COMPARE_WITH_TIMEOUT(doneEntries(), 2, QuillmereTryMs);
        letWatcherLookSeveralTimes(watcher);
        QCOMPARE(doneEntries(), 2);
        QCOMPARE(m_asked, 1);
        QCOMPARE(contentOf(QStringLiteral("a.txt")), QStringLiteral("second save, longer\n"));
    }

    // A missing copy is never sent; a changed one put back under its name is.
    void deletedCopyStopsSending()
    {
        serverFile(QStringLiteral("b.txt"), "b\n");
        startBrowser();
        ExternalEdit *watcher = edit(QStringLiteral("b.txt"));
        QVERIFY(watcher);
        const QString copy = watcher->local();
        QVERIFY(QFile::remove(copy));
        letWatcherLookSeveralTimes(watcher);
        QCOMPARE(list().count(), 0);
        QVERIFY(write(copy + QStringLiteral(".new"), "back again\n"));
        QVERIFY(QFile::rename(copy + QStringLiteral(".new"), copy));
        QTRY_COMPARE_WITH_TIMEOUT(doneEntries(), 1, QuillmereTryMs);
        QCOMPARE(contentOf(QStringLiteral("b.txt")), QStringLiteral("back again\n"));
        QCOMPARE(failedEntries(), 0);
    }

    // "Don't Save" keeps the server's version: no entry, no log line, and the same copy is not
    // offered again; a further save asks again.
    void dontSaveKeepsServerVersion()
    {
        serverFile(QStringLiteral("c.txt"), "mine\n");
        startBrowser();
        ExternalEdit *watcher = edit(QStringLiteral("c.txt"));
        QVERIFY(watcher);
        serverFile(QStringLiteral("c.txt"), "theirs\n");
        m_replace = false;
        QVERIFY(write(watcher->local(), "edited\n"));
        QTRY_COMPARE_WITH_TIMEOUT(m_asked, 1, QuillmereTryMs);
        letWatcherLookSeveralTimes(watcher);
        QCOMPARE(m_asked, 1);
        QCOMPARE(list().count(), 0);
        QVERIFY(!QFileInfo::exists(TransferLog::filePath()));
        QCOMPARE(contentOf(QStringLiteral("c.txt")), QStringLiteral("theirs\n"));
        QCOMPARE(puts(), 0);
        QVERIFY(write(watcher->local(), "edited again\n"));
        QTRY_COMPARE_WITH_TIMEOUT(m_asked, 2, QuillmereTryMs);
    }

    // A put that failed is not tried again by the look for the same copy; the browser's close
    // sends it.
    void failedPutSentAtClose()
    {
        serverFile(QStringLiteral("d.txt"), "locked\n");
        startBrowser();
        ExternalEdit *watcher = edit(QStringLiteral("d.txt"));
        QVERIFY(watcher);
        remote(QStringLiteral("chmod 444 d.txt && chmod 555 ."));
        QVERIFY(write(watcher->local(), "wanted\n"));
        QTRY_COMPARE_WITH_TIMEOUT(failedEntries(), 1, QuillmereTryMs);
        QVERIFY(content(TransferLog::filePath()).contains("\tfailed\t"));
        const int tried = puts();
        remote(QStringLiteral("chmod 755 . && chmod 644 d.txt"));
        letWatcherLookSeveralTimes(watcher);
        QCOMPARE(puts(), tried);
        QCOMPARE(contentOf(QStringLiteral("d.txt")), QStringLiteral("locked\n"));
        awaitTask(m_browser->close());
        m_browser.reset();
        QCOMPARE(contentOf(QStringLiteral("d.txt")), QStringLiteral("wanted\n"));
        QCOMPARE(puts(), tried + 1);
    }

    // The browser closing while a send runs waits for it and sends nothing twice.
    void closeDuringSendSendsOnce()
    {
        serverFile(QStringLiteral("e.txt"), "e\n");
        startBrowser();
        ExternalEdit *watcher = edit(QStringLiteral("e.txt"));
        QVERIFY(watcher);
        serverFile(QStringLiteral("e.txt"), "changed there\n");
        std::optional<QCoro::Task<void>> closing;
        m_whileAsked = [&] { closing.emplace(m_browser->close()); };
        QVERIFY(write(watcher->local(), "closing now\n"));
        QTRY_VERIFY_WITH_TIMEOUT(closing.has_value(), QuillmereTryMs);
        awaitTask(std::move(*closing));
        m_browser.reset();
        QCOMPARE(puts(), 1);
        QCOMPARE(contentOf(QStringLiteral("e.txt")), QStringLiteral("closing now\n"));
    }

    // Another "Edit With" of a path opens the same copy without fetching it again, also while
    // its first download still runs.
    void secondEditReopensCopy()
    {
        serverFile(QStringLiteral("f.txt"), "f\n");
        startBrowser();
        m_browser->edit(row(*m_browser, QStringLiteral("f.txt")), StandIn);
        ExternalEdit *watcher = edit(QStringLiteral("f.txt"));
        QVERIFY(watcher);
        QTRY_COMPARE(launched().size(), 2);
        m_browser->edit(row(*m_browser, QStringLiteral("f.txt")), StandIn);
        QTRY_COMPARE(launched().size(), 3);
        QCOMPARE(launched(), QStringList(3, watcher->local()));
        QCOMPARE(m_browser->services().edits(*m_browser)->externalEdits().size(), 1);
        QCOMPARE(gets(remotePath(QStringLiteral("f.txt"))), 1);
        // The default application: the desktop's handler for the copy's type.
        m_browser->edit(row(*m_browser, QStringLiteral("f.txt")));
        QTRY_COMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(watcher->local())});
        QCOMPARE(gets(remotePath(QStringLiteral("f.txt"))), 1);
    }

    // A server file is never run: programs and launchers arrive as private copies, go to a
    // chosen application as documents and to no handler without one.
    void programsRunNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("handled");
        const QByteArray touch = "touch " + Shell::quoted(marker()).toUtf8();
        QTest::newRow("launcher") << QStringLiteral("run.desktop")
                                  << "[Desktop Entry]\nType=Application\nName=Run\nExec=" + touch +
                                         "\n"
                                  << QStringLiteral("644") << false;
        QTest::newRow("script") << QStringLiteral("x.sh") << "#!/bin/sh\n" + touch + "\n"
                                << QStringLiteral("755") << false;
        // Not programs by their type, but their handlers start or install what they hold.
        QTest::newRow("java launch file")
            << QStringLiteral("app.jnlp")
            << QByteArray("<?xml version=\"1.0\"?>\n<jnlp spec=\"1.0+\"><application-desc "
                          "main-class=\"Main\"/></jnlp>\n")
            << QStringLiteral("644") << false;
        QTest::newRow("flatpak reference")
            << QStringLiteral("app.flatpakref")
            << QByteArray("[Flatpak Ref]\nName=org.example.App\nUrl=https://example.org/\n")
            << QStringLiteral("644") << false;
        QTest::newRow("batch file") << QStringLiteral("run.bat") << QByteArray("@echo off\r\n")
                                    << QStringLiteral("644") << false;
        QTest::newRow("json") << QStringLiteral("config.json") << QByteArray("{}\n")
                              << QStringLiteral("644") << true;
    }

    void programsRunNothing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, data);
        QFETCH(QString, mode);
        QFETCH(bool, handled);
        serverFile(name, data, mode);
        startBrowser();
        ExternalEdit *watcher = edit(name, std::nullopt);
        QVERIFY(watcher);
        QCOMPARE(localMode(watcher->local()), 0600u);
        if (handled) {
            QTRY_COMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(watcher->local())});
            QVERIFY(!m_browser->problem());
        } else {
            QTRY_VERIFY(m_browser->problem());
            QVERIFY(m_opened.isEmpty());
        }
        m_browser->edit(row(*m_browser, name), StandIn);
        QTRY_COMPARE(launched(), QStringList{watcher->local()});
        letWatcherLookSeveralTimes(watcher);
        QVERIFY(!QFileInfo::exists(marker()));
        QCOMPARE(localMode(watcher->local()), 0600u);
    }

    // What can't be edited, or fails on the server, is said by signal, and the browser shows
    // it: a folder is refused before anything is fetched; a copy that would go to a program's
    // handler waits, with the reason; a file the server won't give fails.
    void reportedBySignal_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("failure");
        QTest::addColumn<bool>("copied");
        QTest::newRow("a folder") << QStringLiteral("dir")
                                  << QStringLiteral("“dir” isn't a regular file.") << false
                                  << false;
        QTest::newRow("a launcher, no application chosen")
            << QStringLiteral("run.desktop")
            << QStringLiteral("“run.desktop” is a launcher: opening it would start a program. "
                              "Quillmere opens files only as documents.")
            << false << true;
        QTest::newRow("a file the server won't give")
            << QStringLiteral("secret.txt") << QStringLiteral("remote open ") << true << false;
    }
    void reportedBySignal()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(bool, failure);
        QFETCH(bool, copied);
        remote(QStringLiteral("mkdir dir"));
        serverFile(QStringLiteral("run.desktop"), "[Desktop Entry]\nType=Application\n");
        serverFile(QStringLiteral("secret.txt"), "secret\n", QStringLiteral("000"));
        startBrowser();
        QSignalSpy told(m_browser->services().edits(*m_browser),
                        failure ? &FileEdits::failed : &FileEdits::problem);
        QSignalSpy other(m_browser->services().edits(*m_browser),
                         failure ? &FileEdits::problem : &FileEdits::failed);
        m_browser->edit(row(*m_browser, name), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(told.count(), 1, QuillmereTryMs);
        QCOMPARE(other.count(), 0);
        const QString said = told.at(0).at(0).toString();
        QVERIFY2(said.startsWith(message), qPrintable(said));
        QCOMPARE(m_browser->problem(), std::optional<QString>(said));
        QCOMPARE(
            m_browser->services().edits(*m_browser)->externalEdits().contains(remotePath(name)),
            copied);
        QVERIFY(m_opened.isEmpty());
    }

    // Names that quoting must carry go out and come back exactly.
    void awkwardNamesRoundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("quotes") << QStringLiteral("it's \"quoted\".txt");
        QTest::newRow("spaces") << QStringLiteral("  two  spaces .txt");
        QTest::newRow("dash") << QStringLiteral("-leading.txt");
        QTest::newRow("not utf-8") << RemoteText::decode(QByteArray("caf\xe9.txt"));
    }

    void awkwardNamesRoundTrip()
    {
        QFETCH(QString, name);
        const ProcessRun made = m_sshd.asTestUser(
            QStringLiteral("sh"), "cd " + RemoteText::encode(Shell::quoted(m_work)) +
                                      " && printf 'was\\n' > " +
                                      RemoteText::encode(Shell::quoted(name)));
        QCOMPARE(made.exitCode, 0);
        startBrowser();
        ExternalEdit *watcher = edit(name);
        QVERIFY(watcher);
        QCOMPARE(LocalPaths::bytes(QFileInfo(watcher->local()).fileName()),
                 RemoteText::encode(name));
        QTRY_COMPARE(launched().size(), 1);
        const int fd = ::open(LocalPaths::bytes(watcher->local()).constData(), O_WRONLY | O_TRUNC);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "is now\n", 7), ssize_t(7));
        ::close(fd);
        QTRY_COMPARE_WITH_TIMEOUT(doneEntries(), 1, QuillmereTryMs);
        const QByteArray back = remote(QStringLiteral("cat -- ") + Shell::quoted(name));
        QCOMPARE(back, QByteArray("is now\n"));
        QCOMPARE(QStringList(names()), QStringList{name});
    }

    // An application that deletes, empties and renames the copy again and again: nothing
    // missing is sent, nothing fails, and the copy as it finally settles goes.
    void restlessApplication()
    {
        serverFile(QStringLiteral("g.txt"), "g\n");
        startBrowser();
        ExternalEdit *watcher = edit(QStringLiteral("g.txt"));
        QVERIFY(watcher);
        const QString copy = watcher->local();
        const QString aside = copy + QStringLiteral("~");
        int step = 0;
        QTimer restless;
        restless.setInterval(Interval / 3);
        connect(&restless, &QTimer::timeout, this, [&] {
            switch (step++ % 4) {
            case 0:
                QFile::remove(copy);
                break;
            case 1:
                write(copy, QByteArray());
                break;
            case 2:
                QFile::rename(copy, aside);
                break;
            case 3:
                QFile::rename(aside, copy);
                write(copy, QByteArray(step, 'x'));
                break;
            }
        });
        restless.start();
        QTRY_VERIFY_WITH_TIMEOUT(step > 120, QuillmereTryMs);
        restless.stop();
        QFile::remove(aside);
        QVERIFY(write(copy, "settled\n"));
        QTRY_COMPARE_WITH_TIMEOUT(contentOf(QStringLiteral("g.txt")), QStringLiteral("settled\n"),
                                  QuillmereTryMs);
        // Emptied by the user: sent as empty.
        QVERIFY(write(copy, QByteArray()));
        QTRY_VERIFY_WITH_TIMEOUT(contentOf(QStringLiteral("g.txt")).isEmpty(), QuillmereTryMs);
        QTRY_VERIFY_WITH_TIMEOUT(!watcher->sending(), QuillmereTryMs);
        QCOMPARE(failedEntries(), 0);
    }
};

QTEST_GUILESS_MAIN(TestExternalEdit)
#include "tst_externaledit.moc"
