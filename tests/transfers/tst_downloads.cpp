#include "LocalFileBytes.h"
#include "MemoryVolume.h"
#include "QueueOf.h"
#include "RawNames.h"
#include "RemoteChangesFixture.h"
#include "TestShards.h"
#include "TransfersOf.h"
#include "Unprivileged.h"
#include "platform/TildePath.h"
#include "remote/LocalPaths.h"
#include "remote/SFTPConnection.h"
#include "transfers/Downloads.h"
#include "transfers/ExistingFile.h"
#include "transfers/TransferList.h"
#include "transfers/TransferQueue.h"
#include "transfers/TransferSettings.h"
#include "transfers/TransferSlots.h"
#include "window/WindowServices.h"

#include <QCoroTask>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(ExistingFile)

namespace {

using LocalFileBytes::content;
using LocalFileBytes::localMode;
using LocalFileBytes::write;

// A server name in a shell script: every byte written as printf's octal escape.
QString shellName(const QByteArray &bytes)
{
    QString escaped;
    for (const char byte : bytes)
        escaped += QStringLiteral("\\%1").arg(uint(uchar(byte)), 3, 8, QLatin1Char('0'));
    return QStringLiteral("\"$(printf '") + escaped + QStringLiteral("')\"");
}

// The names in a local folder as the system holds them, hidden ones too, sorted.
QList<QByteArray> rawNames(const QString &folder)
{
    return rawNames(QFile::encodeName(folder));
}

// The content of a local file named by its exact bytes.
QByteArray rawContent(const QString &folder, const QByteArray &name)
{
    std::ifstream file((QFile::encodeName(folder) + '/' + name).toStdString(), std::ios::binary);
    return QByteArray::fromStdString(
        std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
}

// Writes a local file named by its exact bytes.
bool writeRaw(const QString &folder, const QByteArray &name, const QByteArray &data)
{
    std::ofstream file((QFile::encodeName(folder) + '/' + name).toStdString(), std::ios::binary);
    file << data.toStdString();
    return bool(file);
}

// Gives a local folder and everything in it to the unprivileged user (nobody).
bool giveToNobody(const QString &folder)
{
    constexpr uid_t Nobody = 65534;
    const std::filesystem::path top(QFile::encodeName(folder).toStdString());
    std::error_code error;
    bool given = ::lchown(top.c_str(), Nobody, Nobody) == 0;
    for (auto entry = std::filesystem::recursive_directory_iterator(top, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error))
        given = ::lchown(entry->path().c_str(), Nobody, Nobody) == 0 && given;
    return given && !error;
}

bool setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(when, QFileDevice::FileModificationTime);
}

QString systemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A download of several of sftp's reads, which the transfer gate holds after the first few
// while a test looks at it.
const QString MakeBig = QStringLiteral("head -c 600000 /dev/urandom > big");
constexpr qint64 BigSize = 600000;

const QRegularExpression StagingName(QStringLiteral("^\\.quillmere-[0-9A-F]{8}$"));

} // namespace

// Downloads from a real sshd through the transfer queue: each item is fetched into a hidden
// staging folder inside the destination and moved into place when whole, under the
// existing-file policy; stopped downloads go on from their partial data only while the server
// file is unchanged. A download looked at while it runs is held midway by the transfer gate;
// the tests wait on the list and on the files, never on the clock.
class TestDownloads : public QObject, protected RemoteChangesFixture {
    Q_OBJECT
public:
    // Its browsers' uploads and downloads go through their transfer queues.
    TestDownloads()
        : RemoteChangesFixture(BrowserServices().withTransfers(WindowServices::transfers()))
    {
    }

private:
    QTemporaryDir m_data;
    std::unique_ptr<QTemporaryDir> m_local;
    std::unique_ptr<FileBrowser> m_browser;

    Defaults &settings() { return m_settings->defaults(); }
    TransferQueue &queue() { return queueOf(*m_browser); }
    const TransferList &list() { return queue().transfers(); }
    const Transfer &entry(const QUuid &id) { return *list().find(id); }
    QString local(const QString &name = {}) const
    {
        return name.isEmpty() ? m_local->path() : m_local->filePath(name);
    }
    QString trash() const { return m_data.filePath(QStringLiteral("Trash/files")); }

    // A browser at the test's folder on the server, which lists what is there now.
    void startBrowser()
    {
        m_browser = browser(m_sshd);
        startAtWork(*m_browser, m_work);
    }

    // The only hidden staging folder in a local folder, or an empty text.
    static QString stagingIn(const QString &folder)
    {
        QStringList found;
        for (const QByteArray &name : rawNames(folder)) {
            if (StagingName.match(QString::fromUtf8(name)).hasMatch())
                found.append(QDir(folder).filePath(QString::fromUtf8(name)));
        }
        return found.size() == 1 ? found.first() : QString();
    }

    // Waits until sftp has written some of the item at path: its batch is under way.
    // Part of a download held by the gate has arrived at path.
    bool arriving(const QString &path) const
    {
        return QTest::qWaitFor(
            [this, path] { return m_sshd.gate().held() == 1 && QFileInfo(path).size() > 0; },
            QuillmereTryMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        // The trash of this test, before anything looks for one.
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
        startServer();
    }

    void init()
    {
        resetWork();
        m_local = std::make_unique<QTemporaryDir>();
        QVERIFY(m_local->isValid());
        // A file in its place too, and names that are not UTF-8 in it.
        LocalPaths::removeAll(m_data.filePath(QStringLiteral("Trash")));
        m_sshd.clearBatches();
    }

    void cleanup()
    {
        closeBrowser(m_browser);
        // Names that are not UTF-8 are beyond QTemporaryDir.
        LocalPaths::removeAll(local());
        m_local.reset();
    }

    // The primary action on a file fetches it into the download folder, made when missing,
    // under the server name's exact bytes; the notice names what arrived and where.
    void arrivesUnderItsName_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");

        QTest::newRow("plain") << QByteArray("report.txt") << QStringLiteral("report.txt");
        QTest::newRow("pattern and quotes")
            << QByteArray("st*r \"q\" [x]") << QStringLiteral("st*r \"q\" [x]");
        QTest::newRow("braces and a backslash")
            << QByteArray("{a,b} back\\slash") << QStringLiteral("{a,b} back\\slash");
        QTest::newRow("a leading dash") << QByteArray("-rf") << QStringLiteral("-rf");
        QTest::newRow("UTF-8") << QByteArray("Gr\xc3\xbc\xc3\x9f"
                                             "e.txt")
                               << QStringLiteral("Grüße.txt");
        QTest::newRow("a byte that is not UTF-8")
            << QByteArray("ff\xffx") << QStringLiteral("ff\uFFFDx");
    }
    void arrivesUnderItsName()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);

        remote(QStringLiteral("printf data > ") + shellName(name));
        startBrowser();
        const QString folder = local(QStringLiteral("new/Downloads"));
        const QString decoded = RemoteText::decode(name);
        m_browser->open(row(*m_browser, decoded),
                        [folder]() -> std::optional<QString> { return folder; });
        QCOMPARE(list().count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(list().at(0).isDone(), QuillmereTryMs);
        QTRY_COMPARE(m_browser->downloaded(), 1);
        QCOMPARE(rawNames(folder), QList<QByteArray>{name});
        QCOMPARE(rawContent(folder, name), QByteArray("data"));
        QVERIFY(LocalPaths::exists(QDir(folder).filePath(decoded)));
        QCOMPARE(m_browser->notice(),
                 std::optional<QString>(QStringLiteral("Downloaded “%1” to %2.")
                                            .arg(shown, TildePath::abbreviate(folder))));
        QCOMPARE(m_browser->problem(), std::nullopt);
    }

    // While the entry runs, the item lies in a private hidden staging folder inside the
    // destination; once it is in place, the staging folder is gone.
    void stagingWhileRunning()
    {
        remote(MakeBig);
        startBrowser();
        m_sshd.gate().close(TransferGate::Way::FromServer);
        transfersOf(*m_browser)
            .download(remotePaths(*m_browser, {row(*m_browser, QStringLiteral("big"))}), local(),
                      false);
        QCOMPARE(list().count(), 1);
        const QUuid id = list().at(0).id;

        const QString staging = stagingIn(local());
        QVERIFY2(!staging.isEmpty(), rawNames(local()).join(' ').constData());
        QCOMPARE(rawNames(local()).size(), 1);
        QVERIFY(QFileInfo(staging).isDir());
        QCOMPARE(localMode(staging), 0700u);
        QVERIFY(Downloads::staging().contains(staging));

        QVERIFY(arriving(QDir(staging).filePath(QStringLiteral("big"))));
        QCOMPARE(rawNames(local()).size(), 1);
        const QStringList gets = getLines();
        QCOMPARE(gets.size(), 1);
        QVERIFY2(gets.first().endsWith(QLatin1Char(' ') + *SFTP::escape(staging)),
                 qPrintable(gets.first()));

        m_sshd.gate().open();
        QTRY_VERIFY_WITH_TIMEOUT(entry(id).isDone(), QuillmereTryMs);
        QTRY_COMPARE(m_browser->downloaded(), 1);
        QCOMPARE(rawNames(local()), QList<QByteArray>{"big"});
        QVERIFY(!Downloads::staging().contains(staging));
        QCOMPARE(content(local(QStringLiteral("big"))), remote(QStringLiteral("cat big")));
    }

    // What the policy does with a local item named like the server file: beside it under a
    // free name, over it (the old item goes to the trash), or not at all (no row, no
    // problem). The server file is "server", listed with its time of day.
    void existingItem_data()
    {
        QTest::addColumn<ExistingFile>("policy");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QByteArray>("old");
        // How much later the server's date is than the local item's.
        QTest::addColumn<int>("serverLater");
        QTest::addColumn<QString>("outcome");

        const QString beside = QStringLiteral("beside");
        const QString replace = QStringLiteral("replace");
        const QString none = QStringLiteral("none");
        const QByteArray shorter("old");
        const QByteArray sameSize("OLD!!!");
        QTest::newRow("ask") << ExistingFile::Ask << false << shorter << 3600 << beside;
        QTest::newRow("ask, a folder") << ExistingFile::Ask << true << shorter << 3600 << beside;
        QTest::newRow("replace") << ExistingFile::Replace << false << shorter << -3600 << replace;
        QTest::newRow("replace, a folder")
            << ExistingFile::Replace << true << shorter << 3600 << replace;
        QTest::newRow("skip") << ExistingFile::Skip << false << shorter << 3600 << none;
        QTest::newRow("skip, a folder") << ExistingFile::Skip << true << shorter << 3600 << none;
        QTest::newRow("newer by 59 s") << ExistingFile::Newer << false << shorter << 59 << none;
        QTest::newRow("newer by 60 s") << ExistingFile::Newer << false << shorter << 60 << replace;
        QTest::newRow("newer, a folder")
            << ExistingFile::Newer << true << shorter << 3600 << beside;
        QTest::newRow("size, the same") << ExistingFile::Size << false << sameSize << 0 << none;
        QTest::newRow("size, another") << ExistingFile::Size << false << shorter << 0 << replace;
        QTest::newRow("size, a folder") << ExistingFile::Size << true << sameSize << 0 << beside;
    }
    void existingItem()
    {
        QFETCH(ExistingFile, policy);
        QFETCH(bool, folder);
        QFETCH(QByteArray, old);
        QFETCH(int, serverLater);
        QFETCH(QString, outcome);

        // Within the last six months and on a whole minute: sftp lists it to the minute.
        const qint64 listed = QDateTime::currentSecsSinceEpoch() / 60 * 60 - 3600;
        remote(QStringLiteral("printf server > report.txt && touch -d @%1 report.txt").arg(listed));
        const QString existing = local(QStringLiteral("report.txt"));
        if (folder) {
            QVERIFY(QDir().mkpath(existing));
            QVERIFY(write(QDir(existing).filePath(QStringLiteral("inside")), old));
        } else {
            QVERIFY(write(existing, old));
            QVERIFY(setModified(existing, QDateTime::fromSecsSinceEpoch(listed - serverLater)));
        }
        startBrowser();
        settings().set(Settings::FilesExisting, policy);
        const auto oldItem = [folder, old](const QString &path) {
            return folder ? content(QDir(path).filePath(QStringLiteral("inside"))) == old
                          : content(path) == old;
        };

        transfersOf(*m_browser)
            .download(remotePaths(*m_browser, {row(*m_browser, QStringLiteral("report.txt"))}),
                      local(), false);
        if (outcome == QLatin1String("none")) {
            QCOMPARE(list().count(), 0);
            QCOMPARE(m_browser->problem(), std::nullopt);
            QCOMPARE(rawNames(local()), QList<QByteArray>{"report.txt"});
            QVERIFY(oldItem(existing));
            QCOMPARE(getLines(), QStringList());
            return;
        }
        QCOMPARE(list().count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(list().at(0).isDone(), QuillmereTryMs);
        QTRY_COMPARE(m_browser->downloaded(), 1);
        if (outcome == QLatin1String("beside")) {
            QCOMPARE(rawNames(local()), (QList<QByteArray>{"report 2.txt", "report.txt"}));
            QVERIFY(oldItem(existing));
            QCOMPARE(content(local(QStringLiteral("report 2.txt"))), QByteArray("server"));
            QVERIFY(!QFileInfo::exists(trash()));
        } else {
            QCOMPARE(rawNames(local()), QList<QByteArray>{"report.txt"});
            QCOMPARE(content(existing), QByteArray("server"));
            QCOMPARE(
                QDir(trash()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                QStringList{QStringLiteral("report.txt")});
            QVERIFY(oldItem(QDir(trash()).filePath(QStringLiteral("report.txt"))));
        }
        QCOMPARE(m_browser->problem(), std::nullopt);
    }

    // Replace moves the old item to the trash by its own bytes, whatever its name: one that
    // takes all 255 bytes a name may have (the trash keeps it under a shorter name), or one
    // that is not UTF-8 (an item whose name only prints like it is not touched). The window
    // answers all along: the trash is not on its thread.
    void replaceGoesToTrash_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("255 bytes") << QByteArray(255, '*');
        QTest::newRow("not UTF-8, beside its look-alike") << QByteArray("ff\xffx");
    }
    void replaceGoesToTrash()
    {
        QFETCH(QByteArray, name);

        remote(QStringLiteral("printf server > ") + shellName(name));
        const QString decoded = RemoteText::decode(name);
        // The old item, and the name a byte that is not UTF-8 prints as (U+FFFD).
        const QByteArray lookAlike = RemoteText::shown(decoded).toUtf8();
        QVERIFY(writeRaw(local(), name, "old"));
        if (lookAlike != name)
            QVERIFY(write(local(QString::fromUtf8(lookAlike)), "look-alike"));
        startBrowser();
        settings().set(Settings::FilesExisting, ExistingFile::Replace);

        transfersOf(*m_browser)
            .download(remotePaths(*m_browser, {row(*m_browser, decoded)}), local(), false);
        QCOMPARE(list().count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(list().at(0).isDone(), QuillmereTryMs);
        QTRY_COMPARE(m_browser->downloaded(), 1);
        QList<QByteArray> expected{name};
        if (lookAlike != name)
            expected.append(lookAlike);
        std::sort(expected.begin(), expected.end());
        QCOMPARE(rawNames(local()), expected);
        QCOMPARE(rawContent(local(), name), QByteArray("server"));
        if (lookAlike != name)
            QCOMPARE(rawContent(local(), lookAlike), QByteArray("look-alike"));
        const QList<QByteArray> trashed = rawNames(trash());
        QCOMPARE(trashed.size(), 1);
        QCOMPARE(rawContent(trash(), trashed.first()), QByteArray("old"));
        QCOMPARE(m_browser->problem(), std::nullopt);
        QCOMPARE(m_browser->notice(),
                 std::optional<QString>(
                     QStringLiteral("Downloaded “%1” to %2.")
                         .arg(RemoteText::shown(decoded), TildePath::abbreviate(local()))));
    }

    // When the old item can't go to the trash, the new one goes beside it, nothing else is
    // touched, and the problem line says so and why.
    void replaceWithoutTrash()
    {
        remote(QStringLiteral("printf server > report.txt"));
        QVERIFY(write(local(QStringLiteral("report.txt")), "old"));
        const QString blocking = m_data.filePath(QStringLiteral("Trash"));
        QVERIFY(write(blocking, "not a folder"));
        startBrowser();
        settings().set(Settings::FilesExisting, ExistingFile::Replace);

        transfersOf(*m_browser)
            .download(remotePaths(*m_browser, {row(*m_browser, QStringLiteral("report.txt"))}),
                      local(), false);
        QCOMPARE(list().count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(list().at(0).isDone(), QuillmereTryMs);
        QTRY_COMPARE(m_browser->downloaded(), 1);
        QCOMPARE(rawNames(local()), (QList<QByteArray>{"report 2.txt", "report.txt"}));
        QCOMPARE(content(local(QStringLiteral("report.txt"))), QByteArray("old"));
        QCOMPARE(content(local(QStringLiteral("report 2.txt"))), QByteArray("server"));
        QCOMPARE(content(blocking), QByteArray("not a folder"));
        QCOMPARE(m_browser->problem(),
                 std::optional<QString>(
                     QStringLiteral("Downloaded “report 2.txt” beside “report.txt”, which can't "
                                    "be moved to the trash: the trash folder %1 can't be made "
                                    "(Not a directory)")
                         .arg(blocking)));
    }

    // Two items of the same name from two folders, into one empty folder: each has a staging
    // folder of its own; the first to arrive takes the name, the other the next free one.
    void sameNamesFromTwoFolders()
    {
        remote(QStringLiteral("mkdir a b && printf one > a/report.txt && printf two > "
                              "b/report.txt"));
        startBrowser();
        queue().download(
            {m_work + QStringLiteral("/a/report.txt"), m_work + QStringLiteral("/b/report.txt")},
            local(), false);
        QCOMPARE(list().count(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->downloaded(), 2, QuillmereTryMs);
        QCOMPARE(rawNames(local()), (QList<QByteArray>{"report 2.txt", "report.txt"}));
        QList<QByteArray> arrived{content(local(QStringLiteral("report.txt"))),
                                  content(local(QStringLiteral("report 2.txt")))};
        std::sort(arrived.begin(), arrived.end());
        QCOMPARE(arrived, (QList<QByteArray>{"one", "two"}));
        const QStringList gets = getLines();
        QCOMPARE(gets.size(), 2);
        const auto into = [](const QString &line) {
            return line.mid(line.lastIndexOf(QStringLiteral(" \"")));
        };
        QVERIFY2(into(gets.at(0)) != into(gets.at(1)), qPrintable(gets.join(QLatin1Char('\n'))));
    }

    // A stopped download goes on with "get -a" while the server file is unchanged; once it
    // changed, and always for a folder, whose files have no stamp, it is fetched whole again.
    // Either way the item arrives as the server has it.
    void stopAndResume_data()
    {
        // The big file, as a path in the downloaded item (its first part).
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("verb");

        const QString big = QStringLiteral("big");
        const QString inFolder = QStringLiteral("site/big");
        QTest::newRow("unchanged") << big << QString() << QStringLiteral("get -a -p -r ");
        QTest::newRow("longer") << big << QStringLiteral("printf more >> big")
                                << QStringLiteral("get -p -r ");
        QTest::newRow("another date")
            << big << QStringLiteral("touch -d '30 days ago' big") << QStringLiteral("get -p -r ");
        QTest::newRow("a folder") << inFolder << QString() << QStringLiteral("get -p -r ");
        // The partial file would stay beside what the folder holds now.
        QTest::newRow("a folder whose file went")
            << inFolder << QStringLiteral("rm site/big && printf new > site/other")
            << QStringLiteral("get -p -r ");
    }
    void stopAndResume()
    {
        QFETCH(QString, file);
        QFETCH(QString, change);
        QFETCH(QString, verb);

        remote(MakeBig + QStringLiteral(" && mkdir site && cp big site/big"));
        startBrowser();
        m_sshd.gate().close(TransferGate::Way::FromServer);
        const QString item = file.section(QLatin1Char('/'), 0, 0);
        transfersOf(*m_browser)
            .download(remotePaths(*m_browser, {row(*m_browser, item)}), local(), false);
        QCOMPARE(list().count(), 1);
        const QUuid id = list().at(0).id;
        const QString partial = QDir(stagingIn(local())).filePath(file);
        QVERIFY(arriving(partial));
        queue().stop(id);
        QVERIFY(entry(id).isStopped());
        QTRY_VERIFY(queue().slots().going().isEmpty());
        const qint64 had = QFileInfo(partial).size();
        QVERIFY2(had > 0 && had < BigSize, qPrintable(QString::number(had)));
        // Nothing stands under the item's name while it is not whole.
        QCOMPARE(rawNames(local()),
                 QList<QByteArray>{QFileInfo(stagingIn(local())).fileName().toUtf8()});

        if (!change.isEmpty())
            remote(change);
        m_sshd.gate().open();
        m_sshd.clearBatches();
        queue().resume(id);
        QTRY_VERIFY_WITH_TIMEOUT(entry(id).isDone(), QuillmereTryMs);
        QTRY_COMPARE(m_browser->downloaded(), 1);
        const QStringList gets = getLines();
        QCOMPARE(gets.size(), 1);
        QVERIFY2(gets.first().startsWith(verb), qPrintable(gets.first()));
        QCOMPARE(rawNames(local()), QList<QByteArray>{item.toUtf8()});
        const bool folder = item != file;
        const QStringList arrived =
            folder ? QDir(local(item)).entryList(QDir::Files) : QStringList{item};
        QCOMPARE(arrived, folder ? names(item) : QStringList{item});
        for (const QString &name : arrived) {
            const QString path = folder ? item + QLatin1Char('/') + name : name;
            QCOMPARE(content(local(path)), remote(QStringLiteral("cat ") + path));
        }
    }

    // A folder arrives with everything in it, hidden files too.
    void folder()
    {
        remote(QStringLiteral("mkdir -p site/sub && printf a > site/a && printf b > site/sub/b && "
                              "printf h > site/.hidden"));
        startBrowser();
        transfersOf(*m_browser)
            .download(remotePaths(*m_browser, {row(*m_browser, QStringLiteral("site"))}), local(),
                      false);
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->downloaded(), 1, QuillmereTryMs);
        QCOMPARE(rawNames(local()), QList<QByteArray>{"site"});
        QCOMPARE(rawNames(local(QStringLiteral("site"))),
                 (QList<QByteArray>{".hidden", "a", "sub"}));
        QCOMPARE(content(local(QStringLiteral("site/sub/b"))), QByteArray("b"));
        QCOMPARE(content(local(QStringLiteral("site/.hidden"))), QByteArray("h"));
    }

    // A folder of many items arrives in several sessions at once, one item of it a unit,
    // whole and with the modes "get -r" gives.
    void manyItemsSideBySide()
    {
        remote(QStringLiteral("mkdir site && cd site && for d in 0 1 2 3; do mkdir d$d; for f in "
                              "0 1 2 3 4 5 6 7 8 9; do printf $d$f > d$d/f$f; done; done && "
                              "mkdir private && printf p > private/p && chmod 700 private && "
                              "chmod 750 ."));
        startBrowser();
        transfersOf(*m_browser)
            .download(remotePaths(*m_browser, {row(*m_browser, QStringLiteral("site"))}), local(),
                      false);
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->downloaded(), 1, QuillmereTryMs);
        QCOMPARE(rawNames(local(QStringLiteral("site"))),
                 (QList<QByteArray>{"d0", "d1", "d2", "d3", "private"}));
        for (int d = 0; d < 4; ++d) {
            for (int f = 0; f < 10; ++f)
                QCOMPARE(content(local(QStringLiteral("site/d%1/f%2").arg(d).arg(f))),
                         QStringLiteral("%1%2").arg(d).arg(f).toUtf8());
        }
        QCOMPARE(content(local(QStringLiteral("site/private/p"))), QByteArray("p"));
        QCOMPARE(localMode(local(QStringLiteral("site"))), 0750u);
        QCOMPARE(localMode(local(QStringLiteral("site/private"))), 0700u);
        // One session for each lane, each item in one of them, and the meter in one.
        const QList<QStringList> batches = transferBatches();
        QCOMPARE(batches.size(), std::min(SFTPConnection::Lanes, 5));
        const auto metered =
            std::count_if(batches.cbegin(), batches.cend(), [](const QStringList &batch) {
                return batch.contains(QStringLiteral("progress"));
            });
        QCOMPARE(metered, 1);
        QStringList gets;
        for (const QStringList &batch : batches)
            gets.append(batch.filter(QRegularExpression(QStringLiteral("^get "))));
        QCOMPARE(gets.size(), 5);
    }

    // A folder that is read-only on the server arrives read-only, and still moves into place
    // for a user who is not root (moving a folder rewrites its "..").
    void readOnlyFolder()
    {
        remote(QStringLiteral("mkdir site && cd site && ") + MakeBig +
               QStringLiteral(" && chmod 555 ."));
        startBrowser();
        m_sshd.gate().close(TransferGate::Way::FromServer);
        transfersOf(*m_browser)
            .download(remotePaths(*m_browser, {row(*m_browser, QStringLiteral("site"))}), local(),
                      false);
        QCOMPARE(list().count(), 1);
        const QUuid id = list().at(0).id;
        QVERIFY(arriving(QDir(stagingIn(local())).filePath(QStringLiteral("site/big"))));
        // What the download made so far, as if a user of its own had made it.
        QVERIFY(giveToNobody(local()));
        {
            // The rest arrives, and the item moves into place, as that user.
            Unprivileged nobody;
            m_sshd.gate().open();
            QTRY_VERIFY_WITH_TIMEOUT(entry(id).isDone() || entry(id).error, QuillmereTryMs);
        }
        QCOMPARE(entry(id).error, std::nullopt);
        QCOMPARE(m_browser->downloaded(), 1);
        QCOMPARE(rawNames(local()), QList<QByteArray>{"site"});
        QCOMPARE(localMode(local(QStringLiteral("site"))), 0555u);
        QCOMPARE(content(local(QStringLiteral("site/big"))),
                 remote(QStringLiteral("cat site/big")));
    }

    // An item that arrived whole but can't be moved into place fails its entry with the
    // system's message and keeps its staging folder; resuming fetches nothing again and only
    // moves it.
    void failedMove()
    {
        remote(MakeBig);
        startBrowser();
        m_sshd.gate().close(TransferGate::Way::FromServer);
        const QString folder = local(QStringLiteral("into"));
        transfersOf(*m_browser)
            .download(remotePaths(*m_browser, {row(*m_browser, QStringLiteral("big"))}), folder,
                      false);
        QCOMPARE(list().count(), 1);
        const QUuid id = list().at(0).id;
        const QString staging = stagingIn(folder);
        QVERIFY(arriving(QDir(staging).filePath(QStringLiteral("big"))));
        const QFileDevice::Permissions writable = QFileInfo(folder).permissions();
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        {
            // The read-only folder counts for root too. The rest arrives, and the move is
            // tried, as that user.
            Unprivileged nobody;
            m_sshd.gate().open();
            QTRY_VERIFY_WITH_TIMEOUT(entry(id).error, QuillmereTryMs);
        }
        QVERIFY(QFile::setPermissions(folder, writable));
        const QString denied = systemMessage(EACCES);
        QCOMPARE(entry(id).error, std::optional<QString>(denied));
        QVERIFY(!entry(id).isDone());
        QCOMPARE(queue().status().failure, std::optional<QString>(denied));
        QCOMPARE(m_browser->problem(), std::optional<QString>(denied));
        QCOMPARE(m_browser->downloaded(), 0);
        QCOMPARE(rawNames(folder), QList<QByteArray>{QFileInfo(staging).fileName().toUtf8()});
        QCOMPARE(QFileInfo(QDir(staging).filePath(QStringLiteral("big"))).size(), BigSize);
        QVERIFY(Downloads::staging().contains(staging));

        m_sshd.clearBatches();
        queue().resume(id);
        QTRY_VERIFY_WITH_TIMEOUT(entry(id).isDone(), QuillmereTryMs);
        QTRY_COMPARE(m_browser->downloaded(), 1);
        QCOMPARE(m_sshd.batches(RemoteText::decode),
                 QList<QStringList>{QStringList{QStringLiteral("progress")}});
        QCOMPARE(rawNames(folder), QList<QByteArray>{"big"});
        QCOMPARE(content(QDir(folder).filePath(QStringLiteral("big"))),
                 remote(QStringLiteral("cat big")));
        QVERIFY(!Downloads::staging().contains(staging));
    }

    // A batch that fails shows on its entry and in the status; the staging folder stays for a
    // resume until the entry is cleared, also with a read-only folder in it (a server's
    // read-only folder arrives read-only) for a user who is not root.
    void failedBatch_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("item");
        // What the failure says; for a folder, the last line sftp printed may be about
        // another of its items.
        QTest::addColumn<QString>("says");

        QTest::newRow("unreadable file") << QStringLiteral("printf x > secret && chmod 000 secret")
                                         << QStringLiteral("secret") << systemMessage(EACCES);
        QTest::newRow("a read-only folder beside an unreadable file")
            << QStringLiteral("mkdir -p site/sub && printf x > site/sub/a && printf x > "
                              "site/secret && chmod 000 site/secret && chmod 555 site/sub")
            << QStringLiteral("site") << QString();
    }
    void failedBatch()
    {
        QFETCH(QString, script);
        QFETCH(QString, item);
        QFETCH(QString, says);

        remote(script);
        startBrowser();
        transfersOf(*m_browser)
            .download(remotePaths(*m_browser, {row(*m_browser, item)}), local(), false);
        QCOMPARE(list().count(), 1);
        const QUuid id = list().at(0).id;
        QTRY_VERIFY_WITH_TIMEOUT(entry(id).error, QuillmereTryMs);
        QVERIFY2(entry(id).error->contains(says), qPrintable(*entry(id).error));
        QCOMPARE(queue().status().failure, entry(id).error);
        QCOMPARE(m_browser->downloaded(), 0);
        QCOMPARE(m_browser->status(), FileBrowser::Status::ready());
        const QString staging = stagingIn(local());
        QVERIFY(!staging.isEmpty());
        QVERIFY(giveToNobody(local()));
        {
            Unprivileged nobody;
            queue().clearFailed();
        }
        QCOMPARE(list().count(), 0);
        QCOMPARE(rawNames(local()), QList<QByteArray>());
        QVERIFY(!Downloads::staging().contains(staging));
    }

    // A download that fills the disk lets go of its partial data at once, and its message
    // names the folder it was going to, not the hidden staging folder; a resume starts over.
    void fullDisk()
    {
        const QString volume = local(QStringLiteral("small"));
        if (!mountedVolume(QFile::encodeName(volume), "256k"))
            QSKIP("This process can't mount a memory file system.");
        const auto unmount =
            qScopeGuard([&volume] { ::umount2(QFile::encodeName(volume).constData(), 0); });
        remote(QStringLiteral("head -c 1000000 /dev/zero > big"));
        startBrowser();
        transfersOf(*m_browser)
            .download(remotePaths(*m_browser, {row(*m_browser, QStringLiteral("big"))}), volume,
                      false);
        QCOMPARE(list().count(), 1);
        const QUuid id = list().at(0).id;
        QTRY_VERIFY_WITH_TIMEOUT(entry(id).error, QuillmereTryMs);
        const QString error = *entry(id).error;
        QVERIFY2(error.contains(systemMessage(ENOSPC)), qPrintable(error));
        QVERIFY2(!error.contains(QStringLiteral(".quillmere-")), qPrintable(error));
        QVERIFY2(error.contains(volume + QStringLiteral("/big")), qPrintable(error));
        QCOMPARE(rawNames(volume), QList<QByteArray>());

        // Room again: the resume fetches the whole file.
        QVERIFY(::umount2(QFile::encodeName(volume).constData(), 0) == 0);
        queue().resume(id);
        QTRY_VERIFY_WITH_TIMEOUT(entry(id).isDone(), QuillmereTryMs);
        QCOMPARE(QFileInfo(volume + QStringLiteral("/big")).size(), 1000000);
    }

    // The single-file download goes straight to a free name; when it fails or is stopped,
    // nothing of it is left.
    void downloadOne_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QString>("arrives");

        QTest::newRow("arrives") << QStringLiteral("printf server > report.txt")
                                 << QStringLiteral("report.txt") << false
                                 << QStringLiteral("report 2.txt");
        QTest::newRow("unreadable") << QStringLiteral("printf x > secret && chmod 000 secret")
                                    << QStringLiteral("secret") << false << QString();
        QTest::newRow("stopped midway") << MakeBig << QStringLiteral("big") << true << QString();
    }
    void downloadOne()
    {
        QFETCH(QString, script);
        QFETCH(QString, name);
        QFETCH(bool, stop);
        QFETCH(QString, arrives);

        remote(script);
        QVERIFY(write(local(QStringLiteral("report.txt")), "old"));
        startBrowser();
        if (stop)
            m_sshd.gate().close(TransferGate::Way::FromServer);
        QCoro::Task<std::optional<QString>> task =
            queue().downloadOne(m_browser->remotePath(row(*m_browser, name)), name, local(), true);
        // Its entry comes once the server said the item is a file.
        QTRY_COMPARE_WITH_TIMEOUT(list().count(), 1, QuillmereTryMs);
        if (stop) {
            QVERIFY(arriving(local(name)));
            queue().stop(list().at(0).id);
        }
        const std::optional<QString> result = awaitTask(std::move(task));
        if (arrives.isEmpty()) {
            QCOMPARE(result, std::nullopt);
            QCOMPARE(rawNames(local()), QList<QByteArray>{"report.txt"});
            QCOMPARE(m_browser->downloaded(), 0);
        } else {
            QCOMPARE(result, std::optional<QString>(local(arrives)));
            QCOMPARE(rawNames(local()), (QList<QByteArray>{arrives.toUtf8(), "report.txt"}));
            QCOMPARE(content(local(arrives)), QByteArray("server"));
            QCOMPARE(m_browser->downloaded(), 1);
        }
        QCOMPARE(content(local(QStringLiteral("report.txt"))), QByteArray("old"));
    }

    // A server name that can't be a local name here is refused before anything is written or
    // fetched, by both kinds of download.
    void refusedNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("message");

        // Said for the act: it is a download that can't be done.
        const QString lineBreak =
            QStringLiteral("Quillmere can't download names with a line break.");
        QTest::newRow("line feed") << QByteArray("nl\nx") << lineBreak;
        QTest::newRow("escape") << QByteArray("e\x1bx")
                                << QStringLiteral(
                                       "Quillmere can't save “e<U+001B>x” under that name "
                                       "here.");
        QTest::newRow("delete") << QByteArray("d\x7fx")
                                << QStringLiteral(
                                       "Quillmere can't save “d<U+007F>x” under that name "
                                       "here.");
        QTest::newRow("C1 control")
            << QByteArray("c\xc2\x9bx")
            << QStringLiteral("Quillmere can't save “c<U+009B>x” under that name here.");
        QTest::newRow("next line, a line break too") << QByteArray("n\xc2\x85x") << lineBreak;
    }
    void refusedNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, message);

        remote(QStringLiteral("printf data > ") + shellName(name));
        startBrowser();
        const RemoteFile file = row(*m_browser, RemoteText::decode(name));
        QCOMPARE(file.name, RemoteText::decode(name));
        const QString folder = local(QStringLiteral("into"));

        transfersOf(*m_browser).download(remotePaths(*m_browser, {file}), folder, false);
        QCOMPARE(m_browser->problem(), std::optional<QString>(message));
        QCOMPARE(list().count(), 0);

        m_browser->setProblem(std::nullopt);
        QCOMPARE(
            awaitTask(queue().downloadOne(m_browser->remotePath(file), file.name, folder, true)),
            std::nullopt);
        QCOMPARE(m_browser->problem(), std::optional<QString>(message));
        QCOMPARE(list().count(), 0);

        QCOMPARE(rawNames(local()), QList<QByteArray>());
        QCOMPARE(getLines(), QStringList());
        QCOMPARE(m_browser->downloaded(), 0);
    }

    // The queue says by signal what arrived where and what it refused; the browser counts the
    // download and tells it in the notice only when it was announced.
    void reportedBySignal_data()
    {
        QTest::addColumn<bool>("one");
        QTest::newRow("items into a folder") << false;
        QTest::newRow("one item, not announced") << true;
    }
    void reportedBySignal()
    {
        QFETCH(bool, one);
        const QByteArray refusedName("e\x1bx");
        remote(QStringLiteral("printf data > report.txt && printf x > ") + shellName(refusedName));
        startBrowser();
        const RemoteFile refused = row(*m_browser, RemoteText::decode(refusedName));
        const RemoteFile file = row(*m_browser, QStringLiteral("report.txt"));
        QSignalSpy downloads(&queue(), &FileTransfers::downloaded);
        QSignalSpy problems(&queue(), &FileTransfers::problem);
        if (one) {
            QCOMPARE(awaitTask(queue().downloadOne(m_browser->remotePath(refused), refused.name,
                                                   local(), false)),
                     std::nullopt);
            QCOMPARE(awaitTask(queue().downloadOne(m_browser->remotePath(file), file.name, local(),
                                                   false)),
                     std::optional<QString>(local(QStringLiteral("report.txt"))));
        } else {
            transfersOf(*m_browser)
                .download(remotePaths(*m_browser, {refused, file}), local(), false);
        }
        QTRY_COMPARE_WITH_TIMEOUT(downloads.count(), 1, QuillmereTryMs);
        QCOMPARE(downloads.at(0).at(0).toString(), local(QStringLiteral("report.txt")));
        QCOMPARE(downloads.at(0).at(1).toBool(), !one);
        const QString message =
            QStringLiteral("Quillmere can't save “e<U+001B>x” under that name here.");
        QCOMPARE(problems.count(), 1);
        QCOMPARE(problems.at(0).at(0).toString(), message);
        QCOMPARE(m_browser->problem(), std::optional<QString>(message));
        QCOMPARE(m_browser->downloaded(), 1);
        QCOMPARE(m_browser->notice().has_value(), !one);
    }

    // A folder is fetched whole, so the names inside it are checked before it is: one that
    // can't be a local name fails the download with its refusal, shown with its controls
    // written as codes, and nothing is fetched, by both kinds of download.
    void refusedInside_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("message");

        QTest::newRow("escape and line feed")
            << QStringLiteral("mkdir site && printf a > site/a && printf x > ") +
                   shellName("site/e\x1b\nx")
            << QStringLiteral("Quillmere can't save “e<U+001B><U+000A>x” under that name here.");
        QTest::newRow("right-to-left override, deeper")
            << QStringLiteral("mkdir -p site/sub && printf x > ") +
                   shellName("site/sub/gnp\xe2\x80\xae.exe")
            << QStringLiteral("Quillmere can't save “gnp<U+202E>.exe” under that name here.");
        QTest::newRow("a folder named with a zero-width space")
            << QStringLiteral("mkdir -p ") + shellName(QByteArray("site/a\xe2\x80\x8b") + "b") +
                   QStringLiteral(" && printf x > site/z")
            << QStringLiteral("Quillmere can't save “a<U+200B>b” under that name here.");
    }
    void refusedInside()
    {
        QFETCH(QString, script);
        QFETCH(QString, message);

        remote(script);
        startBrowser();
        const RemoteFile site = row(*m_browser, QStringLiteral("site"));
        const QString folder = local(QStringLiteral("into"));

        transfersOf(*m_browser).download(remotePaths(*m_browser, {site}), folder, false);
        QCOMPARE(list().count(), 1);
        const QUuid id = list().at(0).id;
        QTRY_VERIFY_WITH_TIMEOUT(entry(id).error, QuillmereTryMs);
        QCOMPARE(entry(id).error, std::optional<QString>(message));
        QVERIFY(!entry(id).isDone());
        const QString staging = stagingIn(folder);
        QCOMPARE(rawNames(folder), QList<QByteArray>{QFileInfo(staging).fileName().toUtf8()});
        QCOMPARE(rawNames(staging), QList<QByteArray>());

        // A single item is listed at once, in order, and fails as it runs.
        QCOMPARE(awaitTask(queue().downloadOne(m_browser->remotePath(site), site.name,
                                               local(QStringLiteral("drag")), true)),
                 std::nullopt);
        QCOMPARE(list().count(), 2);
        QCOMPARE(list().at(1).error, std::optional<QString>(message));
        QVERIFY(!LocalPaths::exists(local(QStringLiteral("drag/site"))));

        QCOMPARE(getLines(), QStringList());
        QCOMPARE(m_browser->downloaded(), 0);
    }

    // A destination that can't take a staging folder: the system's message on the problem
    // line, and nothing is fetched.
    void unwritableDestination_data()
    {
        QTest::addColumn<bool>("file");
        QTest::addColumn<int>("error");

        QTest::newRow("read-only folder") << false << EACCES;
        QTest::newRow("a file in the way") << true << ENOTDIR;
    }
    void unwritableDestination()
    {
        QFETCH(bool, file);
        QFETCH(int, error);

        remote(QStringLiteral("printf data > report.txt"));
        startBrowser();
        const QString blocker = local(QStringLiteral("blocker"));
        QString folder = blocker;
        if (file) {
            QVERIFY(write(blocker, "in the way"));
            folder = blocker + QStringLiteral("/Downloads");
        } else {
            QVERIFY(QDir().mkpath(blocker));
            // Only the destination is closed to the user.
            QVERIFY(QFile::setPermissions(local(), QFileInfo(local()).permissions() |
                                                       QFileDevice::ReadOther |
                                                       QFileDevice::ExeOther));
            QVERIFY(QFile::setPermissions(blocker, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                       QFileDevice::ReadOther |
                                                       QFileDevice::ExeOther));
        }
        {
            std::optional<Unprivileged> nobody;
            if (!file)
                nobody.emplace();
            transfersOf(*m_browser)
                .download(remotePaths(*m_browser, {row(*m_browser, QStringLiteral("report.txt"))}),
                          folder, false);
        }
        QCOMPARE(m_browser->problem(), std::optional<QString>(systemMessage(error)));
        QCOMPARE(list().count(), 0);
        QCOMPARE(rawNames(local()), QList<QByteArray>{"blocker"});
        if (!file)
            QCOMPARE(rawNames(blocker), QList<QByteArray>());
        QCOMPARE(getLines(), QStringList());
    }
};

QUILLMERE_TEST_GUILESS_MAIN_SHARDED(TestDownloads)
#include "tst_downloads.moc"
