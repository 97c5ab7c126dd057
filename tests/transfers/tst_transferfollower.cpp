#include "TransferQueueFixture.h"
#include "TransfersOf.h"
#include "files/FileTransfers.h"
#include "files/FilesSettings.h"
#include "files/LocalBrowser.h"
#include "files/TransferFollower.h"
#include "files/WindowFiles.h"
#include "kit/AppLanguage.h"
#include "platform/Paths.h"
#include "transfers/TransferQueue.h"
#include "window/WindowServices.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

// The lists that follow a browser's transfers, over a real browser and transfer queue on the
// fixture's sshd and a local list of a temporary folder: which folders count as shown, and
// that a transfer that ends into a shown server folder has the list listed again, also when it
// failed (nothing else lists it then), and one into another folder does not.
class TestTransferFollower : public QObject, protected TransferQueueFixture {
    Q_OBJECT
public:
    // Its browsers' uploads and downloads go through their transfer queues.
    TestTransferFollower()
        : TransferQueueFixture(BrowserServices().withTransfers(WindowServices::transfers()))
    {
    }

private:
    bool listed(const QString &id) const { return m_browser->items({id}).size() == 1; }

private Q_SLOTS:
    void initTestCase()
    {
        AppLanguage::install(TempSettings().defaults());
        startServerKeepingState();
    }

    void init()
    {
        resetWork();
        QCOMPARE(QByteArray(remote(QStringLiteral("mkdir sub other && echo done"))).trimmed(),
                 QByteArray("done"));
        startBrowser();
    }

    void cleanup() { closeBrowser(m_browser); }

    // The folder of the local list and its expanded folders count as shown, in any spelling
    // of their paths; a folder inside them that is not expanded, and their parent, do not.
    void localShows_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("shown");
        QTest::newRow("the folder") << "" << true;
        QTest::newRow("the folder with a slash") << "/" << true;
        QTest::newRow("an expanded folder") << "/open" << true;
        QTest::newRow("an expanded folder, spelled around") << "/closed/../open/" << true;
        QTest::newRow("a folder not expanded") << "/closed" << false;
        QTest::newRow("the parent") << "/.." << false;
    }

    void localShows()
    {
        QFETCH(QString, folder);
        QFETCH(bool, shown);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("open")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("closed")));
        LocalBrowser local(dir.path(), settings());
        QTRY_COMPARE(local.files().size(), 2);
        const QList<RemoteFile> open = local.items({QStringLiteral("open")});
        QCOMPARE(open.size(), 1);
        local.toggle(open.first());
        QTRY_VERIFY(local.children().contains(QStringLiteral("open")));
        QCOMPARE(TransferFollower::shows(local, dir.path() + folder), shown);
    }

    // An upload that ends, here failing (its local file is gone), into the server folder the
    // list shows or has expanded lists that folder again: what changed there meanwhile shows.
    // One into a folder the list does not show leaves the list alone.
    void serverListFollows_data()
    {
        QTest::addColumn<QString>("into");
        QTest::addColumn<bool>("follows");
        QTest::newRow("the folder shown") << "" << true;
        QTest::newRow("an expanded folder") << "sub" << true;
        QTest::newRow("a folder not shown") << "other" << false;
    }

    void serverListFollows()
    {
        QFETCH(QString, into);
        QFETCH(bool, follows);
        FileTransfers *transfers = &transfersOf(*m_browser);
        QVERIFY(transfers);
        new TransferFollower(*m_browser, *transfers, nullptr);
        const QList<RemoteFile> sub = m_browser->items({QStringLiteral("sub")});
        QCOMPARE(sub.size(), 1);
        m_browser->toggle(sub.first());
        QTRY_VERIFY_WITH_TIMEOUT(m_browser->children().contains(QStringLiteral("sub")),
                                 QuillmereTryMs);

        // Made behind the list's back, in the folder the upload goes into.
        const QString folder = into.isEmpty() ? QStringLiteral(".") : into;
        QCOMPARE(
            remote(QStringLiteral("touch %1/fresh.txt && echo made").arg(Shell::quoted(folder)))
                .trimmed(),
            QByteArray("made"));
        const QString fresh =
            into.isEmpty() ? QStringLiteral("fresh.txt") : into + QStringLiteral("/fresh.txt");
        QVERIFY(!listed(fresh));
        QSignalSpy listing(m_browser.get(), &FileBrowser::loadingChanged);
        QSignalSpy ended(transfers, &FileTransfers::transferEnded);

        const QString target = into.isEmpty() ? m_work : Paths::joined(m_work, into);
        transfersOf(*m_browser).upload({m_local.filePath(QStringLiteral("gone.txt"))}, target);
        QTRY_VERIFY_WITH_TIMEOUT(transfers->status().failure, QuillmereTryMs);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.first().value(0).toBool(), true);
        QCOMPARE(ended.first().value(1).toString(), target);
        if (follows) {
            QTRY_VERIFY_WITH_TIMEOUT(listed(fresh), QuillmereTryMs);
            QTRY_VERIFY(!m_browser->loading());
            // Listed again as it was: the expanded folder stays expanded.
            QVERIFY(m_browser->opened().contains(QStringLiteral("sub")));
        } else {
            // The end was announced at once; a listing would have begun with it.
            QCOMPARE(listing.count(), 0);
            QVERIFY(!listed(QStringLiteral("other/fresh.txt")));
        }
    }

    // A transfer that ends while the user opens another folder waits for that opening, which
    // a listing of the old folder would overtake, and then lists nothing: the folder it went
    // into is no longer shown.
    void endDuringAnOpening()
    {
        FileTransfers *transfers = &transfersOf(*m_browser);
        QVERIFY(transfers);
        new TransferFollower(*m_browser, *transfers, nullptr);
        const QString other = Paths::joined(m_work, QStringLiteral("other"));
        QCoro::Task<std::optional<bool>> opening = m_browser->open(other, false, true);
        QVERIFY(m_browser->loading());
        // As the queue says it when an upload into the folder shown until now ends.
        Q_EMIT transfers->transferEnded(true, m_work);
        QCOMPARE(awaitTask(std::move(opening)), std::optional<bool>(true));
        QCOMPARE(m_browser->path(), other);
        QSignalSpy listing(m_browser.get(), &FileBrowser::loadingChanged);
        QCoreApplication::processEvents();
        QCOMPARE(listing.count(), 0);
        QCOMPARE(m_browser->path(), other);
    }

    // A window's browsers come with their followers: a failed upload into the folder the
    // window's server list shows lists it again.
    void windowFollows()
    {
        settings().set(Settings::FilesDownloadFolder, m_local.path());
        WindowFiles files(settings(), BrowserServices().withTransfers(WindowServices::transfers()));
        FileBrowser *browser = files.browser(m_sshd.server(QStringLiteral("Fixture")));
        QVERIFY(browser);
        startAtWork(*browser, m_work);
        QCOMPARE(remote(QStringLiteral("touch fresh.txt && echo made")).trimmed(),
                 QByteArray("made"));
        QVERIFY(browser->items({QStringLiteral("fresh.txt")}).isEmpty());
        transfersOf(*browser).upload({m_local.filePath(QStringLiteral("gone.txt"))}, m_work);
        QTRY_VERIFY_WITH_TIMEOUT(browser->items({QStringLiteral("fresh.txt")}).size() == 1,
                                 QuillmereTryMs);
        QSignalSpy ended(&files, &WindowFiles::ended);
        files.close();
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, QuillmereTryMs);
    }

    // A download announces its end with the local folder it went into, once the file is in
    // place there: a list that lists the folder then shows it.
    void downloadAnnouncedInPlace()
    {
        QCOMPARE(remote(QStringLiteral("printf data > got.txt && echo made")).trimmed(),
                 QByteArray("made"));
        awaitTask(m_browser->open(m_work, false, true));
        FileTransfers *transfers = &transfersOf(*m_browser);
        QVERIFY(transfers);
        QStringList there;
        connect(transfers, &FileTransfers::transferEnded, this,
                [&there](bool upload, const QString &folder) {
                    if (!upload)
                        there.append(QDir(folder).entryList(QDir::Files));
                });
        const QList<RemoteFile> got = m_browser->items({QStringLiteral("got.txt")});
        QCOMPARE(got.size(), 1);
        transfersOf(*m_browser).download(remotePaths(*m_browser, got), m_local.path(), false);
        QTRY_COMPARE_WITH_TIMEOUT(there, QStringList{QStringLiteral("got.txt")}, QuillmereTryMs);
    }
};

QTEST_MAIN(TestTransferFollower)
#include "tst_transferfollower.moc"
