#include "AwaitTask.h"
#include "SshdOnBusFixture.h"
#include "TempSettings.h"
#include "TerminalWindowsClosing.h"
#include "app/ui/QuillmereApp.h"
#include "files/FileListModel.h"
#include "files/FileSource.h"
#include "files/FileTransfers.h"
#include "files/WindowFiles.h"
#include "kit/AppSettings.h"
#include "model/ServerSettings.h"
#include "model/Session.h"
#include "panel/ui/FilePanel.h"
#include "platform/Defaults.h"
#include "platform/RuntimeDir.h"
#include "platform/Shell.h"
#include "transfers/QueuedTransfer.h"
#include "transfers/TransferList.h"
#include "transfers/TransferQueue.h"
#include "transfers/TransferSettings.h"
#include "window/WindowServices.h"
#include "window/ui/TerminalWindow.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QRegularExpression StagingName(QStringLiteral("^\\.quillmere-[0-9A-F]{8}$"));
const QRegularExpression ServerTemporary(QStringLiteral("^\\.up\\.bin\\.quillmere-[0-9A-F]{6}$"));
constexpr qint64 Size = 3 * 1024 * 1024;

} // namespace

// The unfinished transfers across a quit of the whole application: the quit saves them, ends
// the connections and deletes the temporary folders nothing saved needs; the next start on the
// same settings lists them again, stopped, with what they go on from still in place; no
// batch file of a transfer that was running is left beside the control socket. Real
// sshd, real windows offscreen.
class TestQuitTransfers : public QObject, SshdOnBusFixture {
    Q_OBJECT
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<QuillmereApp> m_app;
    QTemporaryDir m_local;
    QTemporaryDir m_cache;
    Host m_host;
    QString m_work;

    Defaults &settings() { return m_settings->defaults(); }

    QByteArray remote(const QString &script) const
    {
        return m_sshd
            .asTestUser(QStringLiteral("cd ") + Shell::quoted(m_work) + QStringLiteral(" && ") +
                        script)
            .out;
    }

    // A window on the server with its list beside the terminal, connected: the list shows the
    // test's folder.
    TerminalWindow *openWindow(const Host &host)
    {
        Session s;
        s.host = host;
        s.view = QStringLiteral("both");
        s.path = m_work;
        TerminalWindow *window = m_app->openTerminal(s);
        if (!window || !window->besidePanel())
            return nullptr;
        const QPointer<FilePanel> panel = window->besidePanel();
        const auto shown = [&panel] {
            const FileListModel *model = panel ? panel->model() : nullptr;
            return model && model->source() ? model->source()->listing().folder : QString();
        };
        if (!QTest::qWaitFor([&] { return shown() == m_work; }, QuillmereTryMs))
            return nullptr;
        return window;
    }

    // The transfer queue of the window's server list, found as its transfers drawer finds it.
    static TransferQueue &queueOf(const TerminalWindow &window)
    {
        return WindowServices::queue(*window.besidePanel()->browser());
    }

    QStringList localNames() const
    {
        return QDir(m_local.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_local.isValid() && m_cache.isValid());
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
        startServer();
        m_host = m_sshd.server(QStringLiteral("Fixture"));
        m_work = m_sshd.workDir() + QStringLiteral("/quit");
        m_sshd.asTestUser(QStringLiteral("rm -rf %1 && mkdir %1").arg(Shell::quoted(m_work)));
        m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults);
        settings().set(Settings::KeepAlive, 0);
        settings().set(Settings::IntroSeen, true);
        settings().set(Settings::FilesExisting, QStringLiteral("replace"));
        // Every transfer holds midway: all are under way when the quit comes.
        m_sshd.gate().close(TransferGate::Way::Each);
    }

    void cleanupTestCase()
    {
        closeTerminalWindows();
        m_app.reset();
        m_settings.reset();
    }

    void savedAcrossAQuit()
    {
        remote(QStringLiteral("head -c %1 /dev/urandom > down.bin; printf old > up.bin; "
                              "head -c %1 /dev/urandom > relayed.bin; mkdir into")
                   .arg(Size));
        QFile up(m_local.filePath(QStringLiteral("source/up.bin")));
        QVERIFY(QDir().mkpath(QFileInfo(up).path()));
        QVERIFY(up.open(QIODevice::WriteOnly));
        QVERIFY(up.write(QByteArray(Size, 'u')) == Size);
        up.close();

        m_app = std::make_unique<QuillmereApp>(settings());
        TerminalWindow *window = openWindow(m_host);
        QVERIFY(window);
        TransferQueue &queue = queueOf(*window);
        const TransferList &list = queue.transfers();
        queue.download({m_work + QStringLiteral("/down.bin")}, m_local.path(), false);
        queue.upload({up.fileName()}, m_work);
        QTRY_COMPARE_WITH_TIMEOUT(list.count(), 2, QuillmereTryMs);
        // Both have sent or fetched something: there is partial data to keep.
        QTRY_VERIFY_WITH_TIMEOUT(
            list.at(0).progress.fraction > 0 && list.at(1).progress.fraction > 0, QuillmereTryMs);
        const QUuid uploading = list.at(1).id;
        QVERIFY(list.at(1).upload);
        queue.stop(uploading);
        QVERIFY(list.find(uploading)->isStopped());
        QVERIFY(list.at(0).isRunning());

        // A copy to the same fixture reached under another name: a relay through a staging
        // folder of ours, never saved.
        Host other = m_host;
        other.id = QUuid::createUuid();
        other.name = QStringLiteral("Other");
        other.address = QStringLiteral("localhost");
        TerminalWindow *target = openWindow(other);
        QVERIFY(target);
        const QStringList relayed{m_work + QStringLiteral("/relayed.bin")};
        const QString into = m_work + QStringLiteral("/into");
        queueOf(*target).bring(relayed, &queue, into);
        QTRY_COMPARE_WITH_TIMEOUT(list.count(), 3, QuillmereTryMs);
        const QString ours = RuntimeDir::temporaryFolder().path;
        QVERIFY(!ours.isEmpty());
        const QStringList relays = QDir(ours)
                                       .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                                       .filter(QStringLiteral("quillmere-relay-"));
        QCOMPARE(relays.size(), 1);

        // What a drag left, and anything else of ours in the temporary folder, goes at quit.
        const QString dragged = ours + QStringLiteral("/Quillmere-drag-") +
                                QUuid::createUuid().toString(QUuid::WithoutBraces);
        QVERIFY(QDir().mkpath(dragged + QStringLiteral("/inside")));

        // The batch file of the download still running at the quit: beside the socket of the
        // window's connection to the server.
        const std::optional<QString> path = m_host.controlPath(window->windowFiles().id());
        QVERIFY(path);
        const QFileInfo socket(*path);
        const auto batchFiles = [&socket] {
            return QDir(socket.path())
                .entryList({socket.fileName() + QStringLiteral("-*")},
                           QDir::Files | QDir::Hidden | QDir::System);
        };
        QVERIFY(!batchFiles().isEmpty());

        m_app->quitNow();
        QCOMPARE(batchFiles(), QStringList());
        QTRY_COMPARE(TerminalWindow::all().size(), 0);
        const QList<QueuedTransfer> saved = QueuedTransfer::load(settings());
        QCOMPARE(saved.size(), 2);
        const QStringList staging = localNames().filter(StagingName);
        QCOMPARE(staging.size(), 1);
        QVERIFY(QFileInfo(m_local.filePath(staging.first())).isDir());
        const QStringList temporaries = QString::fromUtf8(remote(QStringLiteral("ls -a")))
                                            .split(QLatin1Char('\n'))
                                            .filter(ServerTemporary);
        QCOMPARE(temporaries.size(), 1);
        QCOMPARE(remote(QStringLiteral("cat up.bin")), QByteArray("old"));
        QVERIFY(!QFileInfo::exists(dragged));
        QVERIFY(!QFileInfo::exists(QDir(ours).filePath(relays.first())));
        QCOMPARE(remote(QStringLiteral("ls -A into")), QByteArray());

        // The next start, on the same settings.
        closeTerminalWindows();
        m_app.reset();
        m_app = std::make_unique<QuillmereApp>(settings());
        window = openWindow(m_host);
        QVERIFY(window);
        const TransferList &again = queueOf(*window).transfers();
        QTRY_COMPARE_WITH_TIMEOUT(again.count(), 2, QuillmereTryMs);
        QVERIFY(again.at(0).isStopped() && !again.at(0).upload);
        QVERIFY(again.at(1).isStopped() && again.at(1).upload);
        QTRY_COMPARE(queueOf(*window).status().stopped, 2);
        QCOMPARE(localNames().filter(StagingName), staging);
        QVERIFY(QString::fromUtf8(remote(QStringLiteral("ls -a")))
                    .split(QLatin1Char('\n'))
                    .contains(temporaries.first()));
    }
};

QTEST_MAIN(TestQuitTransfers)
#include "tst_quittransfers.moc"
