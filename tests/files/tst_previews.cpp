#include "AwaitTask.h"
#include "BrowserFixture.h"
#include "BrowserSockets.h"
#include "files/LocalName.h"
#include "files/PreviewCopies.h"
#include "platform/RuntimeDir.h"
#include "platform/Shell.h"
#include "remote/RemoteText.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>

// Local copies of server files for the preview window, against the fixture's sshd: what is
// fetched once and what again, the size limit, what is left out and why, the cache's size,
// and private copies; and what the browser that holds a server's copies shows of them. The
// browser lists the rows; the copies of each case are fetched through its session.
class TestPreviews : public QObject, protected BrowserFixture {
    Q_OBJECT
    QTemporaryDir m_cache;
    std::unique_ptr<FileBrowser> m_browser;
    std::unique_ptr<PreviewCopies> m_copies;
    // The last row left out or fetch failed, as the copies reported it.
    std::optional<QString> m_problem;

    // The current folder's rows of these names, in this order, listed afresh.
    QList<RemoteFile> rows(const QStringList &names)
    {
        awaitTask(m_browser->open(m_work, false, false));
        QList<RemoteFile> found;
        for (const QString &name : names) {
            for (const RemoteFile &row : m_browser->files()) {
                if (row.name == name)
                    found.append(row);
            }
        }
        return found;
    }

    QList<QUrl> preview(const QStringList &names)
    {
        return awaitTask(m_copies->urls(m_work, rows(names)), 120000);
    }

    // The "get" lines sftp was given since the last clearBatches().
    int gets() const
    {
        int count = 0;
        for (const QStringList &batch : m_sshd.batches(RemoteText::decode)) {
            for (const QString &line : batch)
                count += line.startsWith(QLatin1String("get ")) ? 1 : 0;
        }
        return count;
    }

    QStringList previewFolders() const
    {
        return QDir(RuntimeDir::temporaryFolder().path)
            .entryList({QStringLiteral("Quillmere-preview-*")}, QDir::Dirs | QDir::Hidden);
    }

    static int modeOf(const QString &path)
    {
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            return -1;
        return int(status.st_mode & 07777);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_cache.isValid());
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
        startServer(QStringLiteral("previews"));
    }

    void init()
    {
        emptyWork();
        QDir(m_cache.filePath(QStringLiteral("Quillmere"))).removeRecursively();
        m_browser = m_sockets.started(m_sshd, m_settings->defaults(), m_work);
        QCOMPARE(m_browser->path(), m_work);
        m_copies = std::make_unique<PreviewCopies>(m_browser->session());
        m_problem.reset();
        const auto reported = [this](const QString &message) { m_problem = message; };
        connect(m_copies.get(), &PreviewCopies::problem, this, reported);
        connect(m_copies.get(), &PreviewCopies::failed, this, reported);
        m_sshd.clearBatches();
    }

    void cleanup()
    {
        if (m_copies)
            m_copies->removeAll();
        m_copies.reset();
        closeBrowser(m_browser);
        m_settings.reset();
    }

    // Fetched once, the same copy the second time; private and never executable, whatever
    // the server file's mode; names with quotes, blanks and a leading "-" come back exactly.
    void unchangedFileIsFetchedOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("mode");
        QTest::newRow("text") << "notes.txt" << QByteArray("some text\n") << "644";
        QTest::newRow("script, executable")
            << "x.sh" << QByteArray("#!/bin/sh\ntouch marker\n") << "755";
        QTest::newRow("launcher")
            << "run.desktop"
            << QByteArray("[Desktop Entry]\nType=Application\nName=Run\nExec=touch marker\n")
            << "755";
        QTest::newRow("quotes, blanks, a leading dash")
            << "-it's \"a\" name.txt" << QByteArray("x") << "600";
    }

    void unchangedFileIsFetchedOnce()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, mode);
        QFile source(QDir(m_sshd.dir()).filePath(QStringLiteral("upload")));
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.write(content);
        source.close();
        QVERIFY(remote(QStringLiteral("cat %1 > ./%2 && chmod %3 ./%2")
                           .arg(Shell::quoted(source.fileName()), Shell::quoted(name), mode)));
        const QList<QUrl> first = preview({name});
        QCOMPARE(first.size(), 1);
        const QString local = first.first().toLocalFile();
        QCOMPARE(QFileInfo(local).fileName(), name);
        QFile copy(local);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), content);
        QCOMPARE(modeOf(local), 0600);
        QCOMPARE(modeOf(QFileInfo(local).path()), 0700);
        QVERIFY(m_copies->folders().contains(QFileInfo(local).path()));
        QCOMPARE(preview({name}), first);
        QCOMPARE(gets(), 1);
        QVERIFY(!QFile::exists(QDir(m_work).filePath(QStringLiteral("marker"))));
        QCOMPARE(m_problem, std::nullopt);
    }

    // A new size or date in the listing fetches again and removes the earlier copy.
    void changedFileIsFetchedAgain_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("size") << "echo more >> a.txt";
        QTest::newRow("date") << "touch -d '2001-02-03 04:05:06' a.txt";
    }

    void changedFileIsFetchedAgain()
    {
        QFETCH(QString, change);
        QVERIFY(remote(QStringLiteral("echo one > a.txt && touch -d '2020-01-01' a.txt")));
        const QList<QUrl> first = preview({QStringLiteral("a.txt")});
        QCOMPARE(first.size(), 1);
        QVERIFY(remote(change));
        const QList<QUrl> second = preview({QStringLiteral("a.txt")});
        QCOMPARE(second.size(), 1);
        QVERIFY(second != first);
        QVERIFY(!QFileInfo::exists(QFileInfo(first.first().toLocalFile()).path()));
        QVERIFY(QFileInfo::exists(second.first().toLocalFile()));
        QCOMPARE(m_copies->copies().size(), 1);
        QCOMPARE(previewFolders().size(), 1);
        QCOMPARE(gets(), 2);
    }

    // Exactly the limit is fetched; one byte more is refused with its message, and the other
    // rows of the call are still fetched.
    void sizeLimit()
    {
        QVERIFY(remote(QStringLiteral("truncate -s 100000000 exact.bin && "
                                      "truncate -s 100000001 over.bin && echo s > small.txt && "
                                      "ln -s over.bin over-link")));
        const QList<QUrl> urls = preview(
            {QStringLiteral("exact.bin"), QStringLiteral("over.bin"), QStringLiteral("small.txt")});
        QCOMPARE(urls.size(), 2);
        QCOMPARE(QFileInfo(urls[0].toLocalFile()).fileName(), QStringLiteral("exact.bin"));
        QCOMPARE(QFileInfo(urls[0].toLocalFile()).size(), qint64(100000000));
        QCOMPARE(QFileInfo(urls[1].toLocalFile()).fileName(), QStringLiteral("small.txt"));
        QCOMPARE(
            m_problem,
            std::optional<QString>(QStringLiteral(
                "“over.bin” is too big to preview (over 100 MB). Download it to look at it.")));
        QCOMPARE(gets(), 2);
    }

    // Left out before anything is fetched, with the reason on the problem line: a link is held
    // to the limit by what it leads to, devices and pipes are no files to show, and a name
    // that can't be a local name is refused.
    void refusedRows_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("problem");
        QTest::newRow("link to a file over the limit")
            << "truncate -s 100000001 over.bin && ln -s over.bin link"
            << "link"
            << "“link” is too big to preview (over 100 MB). Download it to look at it.";
        QTest::newRow("link to a device")
            << "ln -s /dev/zero zero"
            << "zero"
            << "“zero” is not a regular file (a device, pipe or socket), so it can't be previewed.";
        QTest::newRow("pipe") << "mkfifo pipe"
                              << "pipe"
                              << "“pipe” is not a regular file (a device, pipe or socket), so it "
                                 "can't be previewed.";
        // (No problem given: the local name check's own refusal.)
        QTest::newRow("control character in the name") << "echo x > \"$(printf 'a\\033b')\""
                                                       << "a\x1b"
                                                          "b"
                                                       << "";
    }

    void refusedRows()
    {
        QFETCH(QString, script);
        QFETCH(QString, name);
        QFETCH(QString, problem);
        if (problem.isEmpty())
            problem = LocalName::refusal(name);
        QVERIFY(remote(script));
        const QList<RemoteFile> found = rows({name});
        QCOMPARE(found.size(), 1);
        QCOMPARE(awaitTask(m_copies->urls(m_work, found)), QList<QUrl>());
        QCOMPARE(m_problem, std::optional<QString>(problem));
        QCOMPARE(gets(), 0);
        QCOMPARE(previewFolders(), QStringList());
    }

    // A file that grew past the limit after it was listed is stopped (or found too big once
    // fetched): its folder goes, and the problem line says why.
    void fileThatGrewPastTheLimit()
    {
        QVERIFY(remote(QStringLiteral("echo small > grows.bin")));
        const QList<RemoteFile> listed = rows({QStringLiteral("grows.bin")});
        QCOMPARE(listed.size(), 1);
        QVERIFY(remote(QStringLiteral("truncate -s 300000000 grows.bin")));
        QCOMPARE(awaitTask(m_copies->urls(m_work, listed), 120000), QList<QUrl>());
        QCOMPARE(
            m_problem,
            std::optional<QString>(QStringLiteral(
                "“grows.bin” is too big to preview (over 100 MB). Download it to look at it.")));
        QCOMPARE(previewFolders(), QStringList());
        QCOMPARE(m_copies->folders(), QStringList());
        QCOMPARE(m_copies->copies().size(), 0);
        QCOMPARE(m_copies->fetching(), false);
    }

    // A link to a file is cached under its own row, and held to the limit by its target.
    void linkToAFile()
    {
        QVERIFY(remote(QStringLiteral("echo target > t.txt && ln -s t.txt l.txt")));
        const QList<QUrl> first = preview({QStringLiteral("l.txt")});
        QCOMPARE(first.size(), 1);
        QFile copy(first.first().toLocalFile());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("target\n"));
        QCOMPARE(preview({QStringLiteral("l.txt")}), first);
        QCOMPARE(gets(), 1);
    }

    // Folders and links to folders give nothing and say nothing.
    void foldersAreLeftOut()
    {
        QVERIFY(remote(QStringLiteral("mkdir sub && ln -s sub sub-link")));
        const QList<RemoteFile> found = rows({QStringLiteral("sub"), QStringLiteral("sub-link")});
        QCOMPARE(found.size(), 2);
        QVERIFY(found[1].folderLink);
        m_sshd.clearBatches();
        QCOMPARE(awaitTask(m_copies->urls(m_work, found)), QList<QUrl>());
        QCOMPARE(m_problem, std::nullopt);
        QCOMPARE(m_sshd.batches(RemoteText::decode).size(), 0);
    }

    // All 25 copies of one call stay; a following call that finds one of them in the cache
    // keeps 20: the 5 used longest ago go with their folders.
    void cacheKeepsTwenty()
    {
        QVERIFY(remote(QStringLiteral("for i in $(seq -w 0 24); do echo $i > f$i.txt; done")));
        QStringList names;
        for (int i = 0; i < 25; ++i)
            names << QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0'));
        const QList<QUrl> all = preview(names);
        QCOMPARE(all.size(), 25);
        QCOMPARE(m_copies->copies().size(), 25);
        QCOMPARE(previewFolders().size(), 25);
        QCOMPARE(preview({QStringLiteral("f00.txt")}), QList<QUrl>{all[0]});
        QCOMPARE(m_copies->copies().size(), 20);
        QCOMPARE(previewFolders().size(), 20);
        QVERIFY(QFileInfo::exists(all[0].toLocalFile()));
        for (int i = 1; i <= 5; ++i)
            QVERIFY2(!QFileInfo::exists(QFileInfo(all[i].toLocalFile()).path()),
                     qPrintable(names[i]));
        for (int i = 6; i < 25; ++i)
            QVERIFY2(QFileInfo::exists(all[i].toLocalFile()), qPrintable(names[i]));
        QCOMPARE(gets(), 25);
    }

    // A fetch that fails says why and leaves nothing; the rows after it are fetched.
    void failedFetchStopsNoOtherRow()
    {
        QVERIFY(remote(QStringLiteral("echo a > gone.txt && echo b > kept.txt")));
        const QList<RemoteFile> found =
            rows({QStringLiteral("gone.txt"), QStringLiteral("kept.txt")});
        QCOMPARE(found.size(), 2);
        QVERIFY(remote(QStringLiteral("rm gone.txt")));
        const QList<QUrl> urls = awaitTask(m_copies->urls(m_work, found));
        QCOMPARE(urls.size(), 1);
        QCOMPARE(QFileInfo(urls.first().toLocalFile()).fileName(), QStringLiteral("kept.txt"));
        QVERIFY(m_problem);
        QVERIFY2(m_problem->contains(QStringLiteral("gone.txt")), qPrintable(*m_problem));
        QCOMPARE(previewFolders().size(), 1);
        QCOMPARE(m_copies->fetching(), false);
    }

    // Closing the browser removes the copies it holds for its server.
    void closeRemovesTheCopies()
    {
        QVERIFY(remote(QStringLiteral("echo a > a.txt")));
        const QList<QUrl> urls =
            awaitTask(m_browser->previews().urls(m_work, rows({QStringLiteral("a.txt")})));
        QCOMPARE(urls.size(), 1);
        QCOMPARE(previewFolders().size(), 1);
        awaitTask(m_browser->close());
        m_browser.reset();
        QCOMPARE(previewFolders(), QStringList());
    }

    // The browser says on its problem line what the copies it holds leave out or fail to
    // fetch, and shows each fetch as loading while it runs.
    void browserShowsWhatItsPreviewsReport_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<int>("loadingChanges");
        QTest::newRow("fetched") << "echo a > a.txt"
                                 << "true"
                                 << "a.txt" << 1 << "" << 2;
        QTest::newRow("left out") << "mkfifo pipe"
                                  << "true"
                                  << "pipe" << 0
                                  << "“pipe” is not a regular file (a device, pipe or socket), so "
                                     "it can't be previewed."
                                  << 0;
        QTest::newRow("failed") << "echo a > gone.txt"
                                << "rm gone.txt"
                                << "gone.txt" << 0 << "gone.txt" << 2;
    }

    void browserShowsWhatItsPreviewsReport()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, name);
        QFETCH(int, copies);
        QFETCH(QString, problem);
        QFETCH(int, loadingChanges);
        QVERIFY(remote(before));
        const QList<RemoteFile> found = rows({name});
        QCOMPARE(found.size(), 1);
        QVERIFY(remote(after));
        QSignalSpy loading(m_browser.get(), &FileBrowser::loadingChanged);
        const QList<QUrl> urls = awaitTask(m_browser->previews().urls(m_work, found));
        QCOMPARE(urls.size(), copies);
        QCOMPARE(m_browser->previews().copies().size(), copies);
        QCOMPARE(loading.size(), loadingChanges);
        QCOMPARE(m_browser->loading(), false);
        if (problem.isEmpty()) {
            QCOMPARE(m_browser->problem(), std::nullopt);
        } else {
            QVERIFY(m_browser->problem());
            QVERIFY2(m_browser->problem()->contains(problem), qPrintable(*m_browser->problem()));
        }
    }
};

QTEST_GUILESS_MAIN(TestPreviews)
#include "tst_previews.moc"
