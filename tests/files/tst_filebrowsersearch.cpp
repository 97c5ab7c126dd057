#include "AwaitTask.h"
#include "ProcessRun.h"
#include "SshdFixture.h"
#include "TempSettings.h"
#include "files/FileBrowser.h"
#include "model/Host.h"
#include "model/PrefKeys.h"
#include "platform/Defaults.h"
#include "platform/OpenSSH.h"
#include "platform/Shell.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The remote name search against a real sshd: what matches, the cap on found paths, the
// name filters, folders whose path needs quoting, names with line breaks, and a login that
// allows sftp only.
class TestFileBrowserSearch : public QObject {
    Q_OBJECT
    SshdFixture m_sshd;
    QTemporaryDir m_sockets{QStringLiteral("/tmp/qm-fs-XXXXXX")};
    int m_count = 0;
    std::unique_ptr<TempSettings> m_settings;
    QString m_work;

    std::unique_ptr<FileBrowser> browser(const SshdFixture &sshd)
    {
        return std::make_unique<FileBrowser>(
            sshd.server(QStringLiteral("Fixture")),
            m_sockets.filePath(QStringLiteral("s%1").arg(++m_count)), m_settings->defaults());
    }

    bool remote(const QString &script) const
    {
        const ProcessRun run = m_sshd.ssh(QStringLiteral("cd ") + Shell::quoted(m_work) +
                                          QStringLiteral(" && ") + script);
        if (run.exitCode != 0)
            qWarning("remote script failed: %s", run.err.constData());
        return run.exitCode == 0;
    }

    // A browser started in folder (below the test's folder).
    std::unique_ptr<FileBrowser> startedIn(const QString &folder)
    {
        auto b = browser(m_sshd);
        const QString path = folder.isEmpty() ? m_work : m_work + QLatin1Char('/') + folder;
        awaitTask(b->start([path]() -> std::optional<QString> { return path; }));
        if (b->path() != path)
            qWarning("not started in %s", qPrintable(path));
        return b;
    }

    static QStringList ids(const QList<RemoteFile> &rows)
    {
        QStringList result;
        for (const RemoteFile &row : rows)
            result.append(row.id());
        result.sort();
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_sockets.isValid());
        QVERIFY2(m_sshd.start(), qPrintable(m_sshd.error()));
        m_work = m_sshd.workDir() + QStringLiteral("/search");
    }

    void init()
    {
        m_sshd.usePrograms();
        OpenSSH::setAskpass(QStringLiteral("/bin/false"));
        m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults);
        const ProcessRun reset = m_sshd.ssh(QStringLiteral("rm -rf ") + Shell::quoted(m_work) +
                                            QStringLiteral(" && mkdir ") + Shell::quoted(m_work));
        QCOMPARE(reset.exitCode, 0);
    }

    void cleanup() { m_settings.reset(); }

    void finds_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");

        const QString made =
            QStringLiteral("mkdir -p report/Report/deep && touch report/REPORT.txt "
                           "report/old-report report/Report/deep/reports.md "
                           "report/other \"report/it's\" report/itxs "
                           "report/a.b report/axb");
        QTest::newRow("text with spaces, any case")
            << made << QStringLiteral(" Report\t")
            << QStringList{QStringLiteral("REPORT.txt"), QStringLiteral("Report"),
                           QStringLiteral("Report/deep/reports.md"), QStringLiteral("old-report")};
        QTest::newRow("single quote")
            << made << QStringLiteral("it's") << QStringList{QStringLiteral("it's")};
        QTest::newRow("pattern characters keep their meaning")
            << made << QStringLiteral("a?b")
            << QStringList{QStringLiteral("a.b"), QStringLiteral("axb")};
        QTest::newRow("no match") << made << QStringLiteral("zzz") << QStringList();
    }

    void finds()
    {
        QFETCH(QString, folder);
        QFETCH(QString, text);
        QFETCH(QStringList, found);

        QVERIFY(remote(folder));
        auto b = startedIn(QStringLiteral("report"));
        const auto rows = awaitTask(b->search(text));
        QVERIFY(rows);
        QCOMPARE(ids(*rows), found);
        QVERIFY(!b->loading());
        QCOMPARE(b->problem(), std::nullopt);
    }

    void blankTextIsNoSearch()
    {
        auto b = startedIn(QString());
        b->setProblem(QStringLiteral("kept"));
        QCOMPARE(awaitTask(b->search(QStringLiteral(" \t "))), std::nullopt);
        QCOMPARE(b->problem(), std::optional<QString>(QStringLiteral("kept")));
        QVERIFY(!b->loading());
    }

    void atMostAThousand()
    {
        QVERIFY(remote(QStringLiteral("mkdir many && cd many && i=0; while [ $i -lt 1500 ]; do "
                                      ": > match$i; i=$((i+1)); done")));
        auto b = startedIn(QStringLiteral("many"));
        // The search lists each found path with an ls of its own: a thousand of them took
        // 7 s on an idle machine here and over 30 s on two busy cores.
        const auto rows = awaitTask(b->search(QStringLiteral("match")), 240000);
        QVERIFY(rows);
        QCOMPARE(rows->size(), FileBrowser::SearchLimit);
    }

    void nameFilters_data()
    {
        QTest::addColumn<bool>("hide");
        QTest::addColumn<QStringList>("found");

        QTest::newRow("hiding off")
            << false
            << QStringList{QStringLiteral("a/b.log"), QStringLiteral("build/out/x"),
                           QStringLiteral("logs/x")};
        QTest::newRow("hiding on")
            << true << QStringList{QStringLiteral("build/out/x"), QStringLiteral("logs/x")};
    }

    void nameFilters()
    {
        QFETCH(bool, hide);
        QFETCH(QStringList, found);

        QVERIFY(remote(QStringLiteral("mkdir -p top/a top/build/out top/logs && "
                                      "touch top/a/b.log top/build/out/x top/logs/x")));
        m_settings->defaults().set(Prefs::FilesFilters, QStringLiteral("*.log,\nbuild/out/"));
        m_settings->defaults().set(Prefs::FilesHideFiltered, hide);
        auto b = startedIn(QStringLiteral("top"));
        const auto rows = awaitTask(b->search(QStringLiteral("x")));
        QVERIFY(rows);
        QStringList kept = ids(*rows);
        const auto rowsLog = awaitTask(b->search(QStringLiteral(".log")));
        QVERIFY(rowsLog);
        kept += ids(*rowsLog);
        kept.sort();
        QCOMPARE(kept, found);
    }

    void folderNeedingQuotes()
    {
        const QString folder = QStringLiteral("it's a \"folder\" $HOME");
        QVERIFY(remote(QStringLiteral("mkdir ") + Shell::quoted(folder) +
                       QStringLiteral(" && touch ") +
                       Shell::quoted(folder + QStringLiteral("/needle"))));
        auto b = startedIn(folder);
        QCOMPARE(b->path(), m_work + QLatin1Char('/') + folder);
        const auto rows = awaitTask(b->search(QStringLiteral("needle")));
        QVERIFY(rows);
        QCOMPARE(ids(*rows), QStringList{QStringLiteral("needle")});
    }

    void namesWithLineBreaksAreLeftOut()
    {
        // A name whose second line reads as a path of its own must not list that path.
        QVERIFY(remote(QStringLiteral("mkdir lf && cd lf && touch secret-note && "
                                      "touch \"$(printf 'note\\nsecret-note')\" && touch note")));
        auto b = startedIn(QStringLiteral("lf"));
        const auto rows = awaitTask(b->search(QStringLiteral("note")));
        QVERIFY(rows);
        QCOMPARE(ids(*rows), (QStringList{QStringLiteral("note"), QStringLiteral("secret-note")}));
    }

    // A link is found by its own name, whatever its name or its target holds.
    void linksAreFoundByTheirName()
    {
        QVERIFY(remote(QStringLiteral(
            "mkdir ln && cd ln && touch apple && ln -s target 'apple -> x' && ln -s \"$(printf "
            "'x\\n-rw-r--r-- 1 0 0 5 Jan  1  2020 ./apple-forged')\" apple-nl")));
        auto b = startedIn(QStringLiteral("ln"));
        const auto rows = awaitTask(b->search(QStringLiteral("apple")));
        QVERIFY(rows);
        QStringList found;
        for (const RemoteFile &row : *rows)
            found.append(row.id() + (row.kind == RemoteFile::Kind::Link ? "|link" : "|file"));
        found.sort();
        QCOMPARE(found,
                 (QStringList{QStringLiteral("apple -> x|link"), QStringLiteral("apple-nl|link"),
                              QStringLiteral("apple|file")}));
    }

    void loginWithoutShell()
    {
        SshdFixture sftpOnly;
        sftpOnly.setExtraConfig(QStringLiteral("ForceCommand internal-sftp\n"));
        QVERIFY2(sftpOnly.start(), qPrintable(sftpOnly.error()));
        sftpOnly.usePrograms();
        auto b = browser(sftpOnly);
        const QString work = sftpOnly.workDir();
        awaitTask(b->start([work]() -> std::optional<QString> { return work; }));
        QCOMPARE(b->status(), FileBrowser::Status::ready());
        QCOMPARE(b->path(), work);
        QCOMPARE(awaitTask(b->search(QStringLiteral("x"))), std::nullopt);
        QCOMPARE(b->problem(),
                 std::optional<QString>(QStringLiteral(
                     "Searching in subfolders needs a shell on the server for this login.")));
        QVERIFY(!b->loading());
    }
};

QTEST_GUILESS_MAIN(TestFileBrowserSearch)
#include "tst_filebrowsersearch.moc"
