#include "AwaitTask.h"
#include "BareSftp.h"
#include "BenchSummary.h"
#include "InstalledProgram.h"
#include "MainThreadTicks.h"
#include "PlannedTransfer.h"
#include "ProcessRun.h"
#include "ProcessTree.h"
#include "QueueOf.h"
#include "SshdFixture.h"
#include "TempSettings.h"
#include "TransfersOf.h"
#include "TreeCpu.h"
#include "files/FileBrowser.h"
#include "platform/Defaults.h"
#include "platform/OpenSSH.h"
#include "platform/PtyProcess.h"
#include "platform/RuntimeDir.h"
#include "platform/Shell.h"
#include "remote/RemoteText.h"
#include "remote/SFTPBatch.h"
#include "remote/SFTPConnection.h"
#include "remote/SFTPRun.h"
#include "remote/SFTPText.h"
#include "remote/ServerSession.h"
#include "remote/TempName.h"
#include "transfers/ExistingFile.h"
#include "transfers/TransferList.h"
#include "transfers/TransferQueue.h"
#include "transfers/TransferSettings.h"
#include "transfers/TransferSlots.h"
#include "transfers/TransfersDrawerState.h"
#include "transfers/ui/TransferRow.h"
#include "transfers/ui/TransfersDrawer.h"
#include "window/WindowServices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QPromise>
#include <QRandomGenerator>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

// The transfer queue of a server browser against bare sftp on the fixture's sshd.
//
// One file: a 1 GiB file of random bytes put and got through TransferQueue::enqueue (the
// lines "progress" and "put -p"/"get -p") and by the same lines in a bare `sftp -b` over the
// browser's own ssh master, so that both share one connection; five pairs each way, the one
// that goes first alternating, each pair after an untimed bare run. Goal: the queue at least
// 0.95 of bare sftp's rate.
//
// At the same time: the same gigabyte split into N files (N = 1, 2, 4, 6, "filesSimultaneous"
// set to N), one entry per file, against N bare batches started together; three pairs each
// way and N. Goals: the queue at least 0.95 of the bare batches, and its total at 6 at least
// 0.9 of its total at 1.
//
// Meanwhile a 1 ms timer ticks on the main thread: the longest gap between two ticks is the
// longest time the window would not have answered. Goal: at most 16 ms.
//
// The list's controls, each with 10,000 entries: stopAll while one entry holds the only slot
// and the others wait behind it, clearFailed of entries added stopped, and clearDone of a
// list whose done entries are spread among stopped ones (the list keeps at most
// TransferQueue::KeptDone done entries, so that is how many it clears). Only the call is
// timed; the ticks run on until the tasks it ended have wound down. Goal: each call at most
// 50 ms.
//
// Many small files: 10,000 files of 1 to 64 KiB in 100 folders, the folder uploaded by
// FileBrowser::upload() into an empty server folder and downloaded by FileBrowser::download(),
// timed from the call until the browser shows the result (the upload looks through the tree
// first, the download lists it; one entry sends it in several sftp sessions at once), against
// one `sftp -b` with "put -r"/"get -r" over the same master and against
// `lftp mirror --parallel=4`. Goal: the browser at least as many files a second as lftp.
//
// Through the browser: the gigabyte uploaded by FileBrowser::upload() into an empty server
// folder (the upload lists the folder, and one entry puts the file), uploaded over an existing
// server file with "filesExisting" set to replace (one entry puts it to a temporary name, gives
// it the old file's owner and group, and renames it over the old file), and downloaded by
// FileBrowser::download() (one entry gets it into a staging folder, which is renamed into
// place). Each is timed from the call until the browser shows the result: the reload that
// highlights what an upload brought, or the download counted. Against bare `sftp -b` of the
// put, of the put to a temporary name and the rename, and of the get; five pairs each (twenty
// in a row of the safe replace), paired and warmed up as above. Goal: each at least 0.95 of
// bare sftp's rate. Each pair also shows the time after the entry's run (until the reload,
// and the reload) and the processes the pairs before left alive below this program and below
// the server; the safe replace's time after its run stays flat from its first pairs to its
// last.
//
// A merge: the 10,000 small files uploaded by FileBrowser::upload() into a server folder that
// already holds their folder (10 of the 100 subfolders, 10 files in each), with "filesExisting"
// set to skip and to size, so that the upload merges. The fixture's sftp wrapper counts the
// runs: the upload's listing of the destination, then one listing run of the whole tree, the
// transfer (a run that makes the missing folders, then the files in several sessions at once),
// then the reload that highlights the folder. Goals: exactly one listing run for the tree, and
// no gap over 16 ms between the ticks from the call until the highlight. The same transfer
// batches run bare are shown beside it: the folders' run, then the others at once.
//
// Between two servers: the gigabyte copied by FileTransfers::bring() from the fixture as
// 127.0.0.1 into a folder of the fixture as "localhost" (another destination, a second browser
// on a master of its own): a download entry in the source's queue gets it into a staging
// folder, then an upload entry in the target's queue puts it. Timed from the call until the
// target highlights it, against a bare get of the file plus a bare put of that copy, each over
// its own master; five pairs. Goal: at most 1.05 times the two bare runs. The phases are shown:
// before the get, the get, the hand-over, the put, and after it.
//
// lftp speaks sftp through a program of its own choosing: sftp:connect-program is set to the
// fixture's ssh wrapper (which passes its client configuration with -F, so the fixture's
// client key and known hosts are used) with lftp's usual "-a -x", and the login names the
// user with an empty password ("-u user,"), so that lftp never asks for one. Each lftp
// connection is a login of its own: lftp cannot use the browser's master. When lftp is
// missing the program installs it (`apt-get install -y lftp`, as root, like the fixture).
//
// The drawer: the transfers drawer open on a list of 10,000 entries, the newest shown, while
// 12 of them (6 in view, 6 at the far end of the list) report progress every 0.25 s for 3 s.
// The rows painted after each round are counted: each report repaints its own row and no
// other, and a row out of view costs nothing. Also the drawer's opening, and one round in
// which every entry reports at once. Goal: no gap over 16 ms between the ticks.
//
// Needs root (the sshd fixture does) and 4 GiB free in the temporary folder and in the test
// user's home; with less it says why and does nothing. The server's copies of local files
// (the sources of downloads) are hard links where both folders are on one file system, as on
// this machine, so the gigabyte is on disk once.
namespace {

constexpr qint64 BigBytes = qint64(1) << 30;
constexpr qint64 NeededBytes = qint64(4) << 30;
constexpr std::array<int, 4> AtOnce = {1, 2, 4, 6};
constexpr int SmallFiles = 10000;
constexpr int SmallFolders = 100;

// What the benchmarks' browsers are made with: their transfer queues.
BrowserServices transferring()
{
    return BrowserServices().withTransfers(WindowServices::transfers());
}
constexpr int ListEntries = 10000;
constexpr int RunTimeoutMs = 30 * 60 * 1000;

constexpr double RateGoal = 0.95;
constexpr double ScalingGoal = 0.9;
constexpr double BusyGoalMs = MainThreadTicks::LateMs;
constexpr double ControlGoalMs = 50;

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double megabytesPerSecond(qint64 bytes, double milliseconds)
{
    return milliseconds > 0 ? double(bytes) / 1e3 / milliseconds : 0;
}

// The main thread while something ran: the longest gap between two ticks of a 1 ms timer (with
// the thread's own work and its wait for a core in it), the most processor time it used between
// two (its own work, which waiting for a core beside other work does not lengthen), the longest
// gap less its wait for a core (its own work and its own waits), and the ticks that came late.
struct MainThreadLoad {
    MainThreadTicks::Gap gap;
    double busy = 0;
    int late = 0;
    double held = 0;
};

MainThreadLoad loadOf(const MainThreadTicks &ticks)
{
    return {ticks.longestGap(), ticks.busiest(), ticks.late(), ticks.held()};
}

// The counters of a gigabyte moved through the queue (queued ms, the timed side) and by bare
// sftp beside it, with the main thread's load during the queue's runs.
void reportPair(benchmark::State &state, double queued, double bare, const MainThreadLoad &load)
{
    state.SetIterationTime(queued / 1e3);
    state.counters["queue_MBps"] = megabytesPerSecond(BigBytes, queued);
    state.counters["sftp_MBps"] = megabytesPerSecond(BigBytes, bare);
    state.counters["ratio"] = bare / queued;
    MainThreadTicks::count(state, load.gap);
    state.counters["busy_ms"] = load.busy;
    state.counters["held_ms"] = load.held;
    state.counters["late_ticks"] = load.late;
}

const char *belowTarget(bool met)
{
    return met ? "" : "  below target";
}

// Counts the ends of transfer tasks nobody else awaits, and waits for all of them. The count
// outlives the tally, for tasks still going when a failed run gives up on them.
class Tally {
public:
    explicit Tally(int expected) : m_count(std::make_shared<Count>())
    {
        m_count->expected = expected;
    }

    void add(QCoro::Task<bool> task) { counted(std::move(task), m_count); }

    // False when they did not all end within timeoutMs.
    bool wait(int timeoutMs)
    {
        QEventLoop loop;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        m_count->loop = &loop;
        if (m_count->ended < m_count->expected)
            loop.exec();
        m_count->loop = nullptr;
        return m_count->ended == m_count->expected;
    }
    int ended() const { return m_count->ended; }
    int failed() const { return m_count->failed; }

private:
    struct Count {
        int expected = 0;
        int ended = 0;
        int failed = 0;
        QEventLoop *loop = nullptr;
    };

    static QCoro::Task<void> counted(QCoro::Task<bool> task, std::shared_ptr<Count> count)
    {
        bool succeeded = false;
        try {
            succeeded = co_await std::move(task);
        } catch (...) {
        }
        ++count->ended;
        count->failed += succeeded ? 0 : 1;
        if (count->ended == count->expected && count->loop)
            count->loop->quit();
    }

    std::shared_ptr<Count> m_count;
};

QCoro::Task<SFTPBatch> noBatch()
{
    co_return SFTPBatch();
}

// A plan that holds its slot until gate is finished.
QCoro::Task<SFTPBatch> heldBatch(QFuture<void> gate)
{
    co_await gate;
    co_return SFTPBatch();
}

QString quotedRemote(const QString &path)
{
    return SFTP::escape(path).value_or(path);
}

// With progress, the meter on and the times kept.
SFTPBatch putBatch(const QString &local, const QString &remote, bool progress = true)
{
    SFTPBatch::Options options;
    options.keepDates = progress;
    SFTPBatch batch;
    if (progress)
        batch.progress();
    return batch.put(local, remote, options);
}

SFTPBatch getBatch(const QString &remote, const QString &local, bool progress = true)
{
    SFTPBatch::Options options;
    options.keepDates = progress;
    SFTPBatch batch;
    if (progress)
        batch.progress();
    return batch.get(remote, local, options);
}

QStringList putLines(const QString &local, const QString &remote, bool progress = true)
{
    return putBatch(local, remote, progress).lines();
}

QStringList getLines(const QString &remote, const QString &local, bool progress = true)
{
    return getBatch(remote, local, progress).lines();
}

qint64 freeBytes(const QString &path)
{
    QStorageInfo storage(path);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

// Writes size random bytes to path, readable by the test user through a link.
bool writeRandom(const QString &path, qint64 size, quint64 seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QRandomGenerator64 random(seed);
    QByteArray chunk(16 << 20, Qt::Uninitialized);
    for (qint64 left = size; left > 0;) {
        const qint64 piece = std::min<qint64>(left, chunk.size());
        random.fillRange(reinterpret_cast<quint64 *>(chunk.data()), chunk.size() / 8);
        if (file.write(chunk.constData(), piece) != piece)
            return false;
        left -= piece;
    }
    // On disk before the runs start, so that writing it back does not slow the first of them.
    if (!file.flush() || ::fsync(file.handle()) != 0)
        return false;
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                               QFile::ReadOther);
}

// The same bytes under another name: a hard link, or a copy across file systems.
bool twin(const QString &from, const QString &to)
{
    QFile::remove(to);
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ||
           QFile::copy(from, to);
}

int countFiles(const QString &folder)
{
    int count = 0;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        ++count;
    }
    return count;
}

qint64 sizeOf(const QString &path)
{
    return QFileInfo(path).size();
}

struct Server {
    SshdFixture sshd;
    TempSettings settings{TempSettings::ProductDefaults};
    QTemporaryDir sockets{QStringLiteral("/tmp/qm-bench-XXXXXX")};
    QTemporaryDir local{QDir::tempPath() + QStringLiteral("/qm-transfers-XXXXXX")};
    QTemporaryDir state;
    std::unique_ptr<FileBrowser> browser;
    QString socket;
    // The same fixture as another server ("localhost", another destination) on a master of
    // its own: the other end of a copy between two servers. Made on first use.
    std::unique_ptr<FileBrowser> other;
    QString otherSocket;
    QString remote;
    QString error;
    // The split files at hand and how many they are.
    int pieces = 0;

    QString localPath(const QString &name) const { return local.filePath(name); }
    QString remotePath(const QString &name) const { return remote + QLatin1Char('/') + name; }
    QString bigFile() const { return localPath(QStringLiteral("big")); }
    QString remoteBig() const { return remotePath(QStringLiteral("big")); }
    QString piece(int count, int index) const
    {
        return QStringLiteral("piece-%1-%2").arg(count).arg(index);
    }

    TransferQueue &queue() const { return queueOf(*browser); }

    bool prepare()
    {
        // The transfers log, which the queue writes while it is on, goes to a folder of the
        // run's own; so does the application's temporary folder, where copies between servers
        // stage their items, on the disk of the local files.
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(localPath(QStringLiteral("cache"))));
        if (!sshd.start()) {
            error = sshd.error();
            return false;
        }
        sshd.usePrograms();
        OpenSSH::setAskpass(QStringLiteral("/bin/false"));
        remote = sshd.workDir() + QStringLiteral("/transfers");
        if (!QDir().mkpath(remote) || !local.isValid()) {
            error = QStringLiteral("the folders could not be made");
            return false;
        }
        sshd.giveToTestUser(remote);
        std::printf("Writing %lld random bytes...\n", qlonglong(BigBytes));
        std::fflush(stdout);
        if (!writeRandom(bigFile(), BigBytes, 1) || !twin(bigFile(), remoteBig())) {
            error = QStringLiteral("the 1 GiB file could not be written");
            return false;
        }
        socket = sockets.filePath(QStringLiteral("files"));
        // FileBrowser::upload() and download() go through the browser's transfer queue, as in
        // the application.
        browser = std::make_unique<FileBrowser>(
            std::make_unique<ServerSession>(sshd.server(QStringLiteral("Bench")), socket,
                                            settings.defaults()),
            settings.defaults(), transferring());
        const QString start = remote;
        awaitTask(browser->start([start]() -> std::optional<QString> { return start; }), 120000);
        if (browser->status() != FileBrowser::Status::ready()) {
            error = QStringLiteral("the browser did not connect: %1 %2")
                        .arg(browser->status().message(), browser->problem().value_or(QString()));
            return false;
        }
        return true;
    }

    // The split files of count pieces, made anew when the last ones were of another count
    // (only one set is kept, to spare the disk).
    bool split(int count)
    {
        if (pieces == count)
            return true;
        for (int index = 0; index < pieces; ++index) {
            QFile::remove(localPath(piece(pieces, index)));
            QFile::remove(remotePath(piece(pieces, index)));
        }
        pieces = 0;
        if (count == 1)
            return twin(bigFile(), localPath(piece(1, 0))) &&
                   twin(bigFile(), remotePath(piece(1, 0))) && (pieces = 1);
        QFile big(bigFile());
        if (!big.open(QIODevice::ReadOnly))
            return false;
        for (int index = 0; index < count; ++index) {
            QFile out(localPath(piece(count, index)));
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return false;
            qint64 left = pieceBytes(count, index);
            while (left > 0) {
                const QByteArray chunk = big.read(std::min<qint64>(left, 16 << 20));
                if (chunk.isEmpty() || out.write(chunk) != chunk.size())
                    return false;
                left -= chunk.size();
            }
            if (!out.flush() || ::fsync(out.handle()) != 0)
                return false;
            out.close();
            out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                               QFile::ReadOther);
            if (!twin(out.fileName(), remotePath(piece(count, index))))
                return false;
        }
        pieces = count;
        return true;
    }

    static qint64 pieceBytes(int count, int index)
    {
        const qint64 each = BigBytes / count;
        return index == count - 1 ? BigBytes - each * (count - 1) : each;
    }

    Host otherServer() const
    {
        Host host = sshd.server(QStringLiteral("Other"));
        host.address = QStringLiteral("localhost");
        return host;
    }

    // The browser of the other server, connected at the test folder; none when it can't be.
    FileBrowser *second()
    {
        if (other)
            return other.get();
        otherSocket = sockets.filePath(QStringLiteral("other"));
        other = std::make_unique<FileBrowser>(
            std::make_unique<ServerSession>(otherServer(), otherSocket, settings.defaults()),
            settings.defaults(), transferring());
        const QString start = remote;
        awaitTask(other->start([start]() -> std::optional<QString> { return start; }), 120000);
        if (other->status() != FileBrowser::Status::ready()) {
            std::fprintf(stderr, "the other browser did not connect: %s\n",
                         qPrintable(other->status().message()));
            return nullptr;
        }
        return other.get();
    }

    // sftp through the browser's master (the other server's with second), never logging in
    // on its own: the options SFTPConnection::run gives every batch.
    QStringList throughMaster(bool second = false) const
    {
        return BareSftp::throughMaster(second ? otherSocket : socket);
    }
};

std::unique_ptr<Server> made;

// The settings a benchmark changed, written now: the settings file is otherwise written at the
// next turn of the event loop, which is inside the runs timed next, and a change of the user's
// is no part of a transfer.
void written(const Server &s)
{
    s.settings->sync();
}

Server *server()
{
    static bool tried = false;
    if (!tried) {
        tried = true;
        made = std::make_unique<Server>();
        if (!made->prepare()) {
            std::fprintf(stderr, "The fixture server is not ready: %s\n", qPrintable(made->error));
            made.reset();
        }
    }
    return made.get();
}

QProcessEnvironment sftpEnvironment()
{
    // As SFTPConnection::run starts sftp.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LC_ALL"));
    environment.insert(QStringLiteral("LC_CTYPE"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("LC_TIME"), QStringLiteral("C"));
    return environment;
}

// Bare sftp: the batches started together, each `sftp -b` over the browser's master (the
// other server's with second) on a pseudo terminal of the size the queue's runs get (so that
// "progress" shows the same meter). The milliseconds from the first start to the last end,
// or a negative number when one failed.
double bareBatches(const Server &s, const QList<QStringList> &batches, bool second = false)
{
    const QString destination = SFTP::destination(second ? s.otherServer() : s.sshd.server());
    QTemporaryDir dir(s.sockets.filePath(QStringLiteral("bare-XXXXXX")));
    const QProcessEnvironment environment = sftpEnvironment();
    std::vector<QStringList> arguments;
    for (qsizetype index = 0; index < batches.size(); ++index) {
        const QString path = dir.filePath(QString::number(index));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return -1;
        for (const QString &line : batches.at(index))
            file.write(RemoteText::encode(line) + '\n');
        arguments.push_back(s.throughMaster(second) + QStringList{QStringLiteral("-b"), path,
                                                                  QStringLiteral("--"),
                                                                  destination});
    }
    std::vector<std::unique_ptr<PtyProcess>> runs;
    std::vector<QByteArray> outputs(batches.size());
    qsizetype going = batches.size();
    bool failed = false;
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    for (qsizetype index = 0; index < batches.size(); ++index) {
        auto run = std::make_unique<PtyProcess>();
        QByteArray &output = outputs[size_t(index)];
        QObject::connect(run.get(), &PtyProcess::output, [&output](const QByteArray &bytes) {
            output = (output + bytes).right(4096);
        });
        QObject::connect(
            run.get(), &PtyProcess::finished, [&](int code, PtyProcess::ExitStatus status) {
                failed = failed || code != 0 || status != PtyProcess::ExitStatus::NormalExit;
                if (--going == 0)
                    loop.quit();
            });
        if (!run->start(s.sshd.sftpWrapper(), arguments[size_t(index)], environment, SFTPRun::Rows,
                        SFTPRun::Columns)) {
            std::fprintf(stderr, "sftp did not start: %s\n", qPrintable(run->errorString()));
            return -1;
        }
        runs.push_back(std::move(run));
    }
    QTimer::singleShot(RunTimeoutMs, &loop, [&] {
        failed = true;
        loop.quit();
    });
    if (going > 0)
        loop.exec();
    const double taken = ms(timer);
    if (failed) {
        for (const QByteArray &output : outputs)
            std::fprintf(stderr, "bare sftp: %s\n", output.right(400).constData());
        return -1;
    }
    return taken;
}

struct Entry {
    QString name;
    SFTPBatch batch;
};

struct QueueRun {
    double ms = -1;
    // The main thread during the whole run (the ticks late counted once enqueueing was
    // over), and the part of the run that enqueueing took.
    MainThreadLoad load;
    double enqueueMs = 0;
    double gapAfterEnqueue = 0;
};

// The entries through the queue, all enqueued at once. ms stays negative when one failed.
QueueRun queueRuns(const Server &s, const QList<Entry> &entries, bool upload)
{
    TransferQueue &queue = s.queue();
    Tally tally(int(entries.size()));
    QueueRun result;
    MainThreadTicks ticks;
    QElapsedTimer timer;
    timer.start();
    for (const Entry &entry : entries)
        tally.add(PlannedTransfer::enqueue(queue, entry.name, upload, s.remote, entry.batch));
    result.enqueueMs = ms(timer);
    MainThreadTicks afterEnqueue;
    const bool ended = tally.wait(RunTimeoutMs);
    const double taken = ms(timer);
    result.load = {ticks.longestGap(), ticks.busiest(), afterEnqueue.late(), ticks.held()};
    result.gapAfterEnqueue = afterEnqueue.longest();
    if (!ended || tally.failed() > 0) {
        const TransferList &list = queue.transfers();
        for (qsizetype row = 0; row < list.count(); ++row) {
            if (list.at(row).error) {
                std::fprintf(stderr, "queue: %s\n", qPrintable(*list.at(row).error));
                break;
            }
        }
        std::fprintf(stderr, "queue: %d of %d ended, %d failed\n", tally.ended(),
                     int(entries.size()), tally.failed());
    } else {
        result.ms = taken;
    }
    queue.clearDone();
    queue.clearFailed();
    return result;
}

// An untimed bare run of batches: the first transfer after a pause is slower, whichever side
// makes it, so every pair starts after one.
bool warmUp(const Server &s, const QList<QStringList> &batches, const QStringList &targets)
{
    const bool ran = bareBatches(s, batches) >= 0;
    for (const QString &target : targets)
        QFile::remove(target);
    return ran;
}

// One file ------------------------------------------------------------------------------

// Range 0: download.
void oneFile(benchmark::State &state)
{
    Server *s = server();
    if (!s) {
        state.SkipWithError("no fixture server");
        return;
    }
    const bool download = state.range(0) != 0;
    s->settings->set(Settings::FilesSimultaneous, qint64(2));
    written(*s);
    const QString source = download ? s->remoteBig() : s->bigFile();
    const QString warm = download ? s->localPath(QStringLiteral("down-warm"))
                                  : s->remotePath(QStringLiteral("up-warm"));
    if (!warmUp(*s, {download ? getLines(source, warm) : putLines(source, warm)}, {warm})) {
        state.SkipWithError("a run failed");
        return;
    }
    static int run = 0;
    for (auto _ : state) {
        const bool queueFirst = run++ % 2 == 0;
        double queued = -1;
        double bare = -1;
        MainThreadLoad load;
        for (const bool viaQueue : {queueFirst, !queueFirst}) {
            const QString target = download ? s->localPath(viaQueue ? QStringLiteral("down-queue")
                                                                    : QStringLiteral("down-bare"))
                                            : s->remotePath(viaQueue ? QStringLiteral("up-queue")
                                                                     : QStringLiteral("up-bare"));
            const SFTPBatch batch = download ? getBatch(source, target) : putBatch(source, target);
            if (viaQueue) {
                const QueueRun result = queueRuns(*s, {{QStringLiteral("big"), batch}}, !download);
                queued = result.ms;
                load = result.load;
            } else {
                bare = bareBatches(*s, {batch.lines()});
            }
            const bool whole = sizeOf(target) == BigBytes;
            QFile::remove(target);
            if (!whole) {
                queued = bare = -1;
                break;
            }
        }
        if (queued < 0 || bare < 0) {
            state.SkipWithError("a run failed");
            return;
        }
        reportPair(state, queued, bare, load);
    }
}

// At the same time --------------------------------------------------------------------------

// Range 0: files at once; range 1: download.
void atOnce(benchmark::State &state)
{
    Server *s = server();
    if (!s) {
        state.SkipWithError("no fixture server");
        return;
    }
    const int count = int(state.range(0));
    const bool download = state.range(1) != 0;
    if (!s->split(count)) {
        state.SkipWithError("the split files could not be written");
        return;
    }
    s->settings->set(Settings::FilesSimultaneous, qint64(count));
    written(*s);
    QList<QStringList> warmBatches;
    QStringList warmTargets;
    for (int index = 0; index < count; ++index) {
        const QString name = s->piece(count, index);
        warmTargets << (download ? s->localPath(QStringLiteral("warm-") + name)
                                 : s->remotePath(QStringLiteral("warm-") + name));
        warmBatches << (download ? getLines(s->remotePath(name), warmTargets.last())
                                 : putLines(s->localPath(name), warmTargets.last()));
    }
    if (!warmUp(*s, warmBatches, warmTargets)) {
        state.SkipWithError("a run failed");
        return;
    }
    static int run = 0;
    for (auto _ : state) {
        const bool queueFirst = run++ % 2 == 0;
        double queued = -1;
        double bare = -1;
        MainThreadLoad load;
        for (const bool viaQueue : {queueFirst, !queueFirst}) {
            QList<Entry> entries;
            QStringList targets;
            for (int index = 0; index < count; ++index) {
                const QString name = s->piece(count, index);
                const QString target = QStringLiteral("%1-%2").arg(
                    viaQueue ? QStringLiteral("queue") : QStringLiteral("bare"), name);
                if (download) {
                    targets << s->localPath(target);
                    entries.append({name, getBatch(s->remotePath(name), targets.last())});
                } else {
                    targets << s->remotePath(target);
                    entries.append({name, putBatch(s->localPath(name), targets.last())});
                }
            }
            if (viaQueue) {
                const QueueRun result = queueRuns(*s, entries, !download);
                queued = result.ms;
                load = result.load;
            } else {
                QList<QStringList> batches;
                for (const Entry &entry : entries)
                    batches.append(entry.batch.lines());
                bare = bareBatches(*s, batches);
            }
            bool whole = true;
            for (int index = 0; index < count; ++index) {
                whole = whole && sizeOf(targets.at(index)) == Server::pieceBytes(count, index);
                QFile::remove(targets.at(index));
            }
            if (!whole) {
                queued = bare = -1;
                break;
            }
        }
        if (queued < 0 || bare < 0) {
            state.SkipWithError("a run failed");
            return;
        }
        reportPair(state, queued, bare, load);
    }
}

// The list's controls ------------------------------------------------------------------------

enum class Control { StopAll, ClearFailed, ClearDone };

// Range 0: the control.
void controls(benchmark::State &state)
{
    Server *s = server();
    if (!s) {
        state.SkipWithError("no fixture server");
        return;
    }
    const auto control = Control(state.range(0));
    TransferQueue &queue = s->queue();
    const TransferList &list = queue.transfers();
    for (auto _ : state) {
        Tally tally(ListEntries);
        QPromise<void> gate;
        gate.start();
        const auto stopped = [] {
            PlannedTransfer::Options options;
            options.stopped = true;
            return options;
        };
        if (control == Control::StopAll) {
            // One entry holds the only slot while it prepares; the others queue behind it.
            s->settings->set(Settings::FilesSimultaneous, qint64(1));
            written(*s);
            const QFuture<void> opened = gate.future();
            tally.add(PlannedTransfer::enqueue(queue, QStringLiteral("held"), true, {},
                                               [opened] { return heldBatch(opened); }, {}));
            for (int index = 1; index < ListEntries; ++index)
                tally.add(PlannedTransfer::enqueue(queue, QStringLiteral("waiting-%1").arg(index),
                                                   true, {}, SFTPBatch()));
            QElapsedTimer waited;
            waited.start();
            while (list.at(0).state == Transfer::State::Queued && waited.elapsed() < RunTimeoutMs)
                QCoreApplication::processEvents();
        } else if (control == Control::ClearFailed) {
            for (int index = 0; index < ListEntries; ++index)
                tally.add(PlannedTransfer::enqueue(queue, QStringLiteral("stopped-%1").arg(index),
                                                   true, {}, noBatch, stopped()));
        } else {
            // Cheap batches that succeed, spread among stopped entries.
            s->settings->set(Settings::FilesSimultaneous, qint64(TransferSlots::MostAtOnce));
            written(*s);
            const int every = ListEntries / TransferQueue::KeptDone;
            for (int index = 0; index < ListEntries; ++index) {
                if (index % every == every - 1)
                    tally.add(PlannedTransfer::enqueue(queue, QStringLiteral("done-%1").arg(index),
                                                       true, {}, SFTPBatch()));
                else
                    tally.add(PlannedTransfer::enqueue(queue,
                                                       QStringLiteral("stopped-%1").arg(index),
                                                       true, {}, noBatch, stopped()));
            }
            if (!tally.wait(RunTimeoutMs)) {
                state.SkipWithError("the batches did not end");
                return;
            }
        }
        qsizetype done = 0;
        qsizetype pending = 0;
        for (qsizetype row = 0; row < list.count(); ++row) {
            done += list.at(row).isDone() ? 1 : 0;
            pending += list.at(row).isPending() ? 1 : 0;
        }
        const qsizetype before = list.count();

        MainThreadTicks ticks;
        QElapsedTimer timer;
        timer.start();
        switch (control) {
        case Control::StopAll:
            queue.stopAll();
            break;
        case Control::ClearFailed:
            queue.clearFailed();
            break;
        case Control::ClearDone:
            queue.clearDone();
            break;
        }
        const double taken = ms(timer);
        const qsizetype after = list.count();
        // What the call set going: the waiters it woke, and the held entry once let go.
        gate.finish();
        QElapsedTimer settling;
        settling.start();
        const bool ended = tally.wait(RunTimeoutMs);
        const double settled = ms(settling);
        const MainThreadTicks::Gap gap = ticks.longestGap();
        queue.clearDone();
        queue.clearFailed();
        if (!ended || list.count() != 0) {
            state.SkipWithError("the entries did not end");
            return;
        }
        state.SetIterationTime(taken / 1e3);
        state.counters["ms"] = taken;
        state.counters["entries"] = double(before);
        state.counters["done"] = double(done);
        state.counters["pending"] = double(pending);
        state.counters["removed"] = double(before - after);
        state.counters["settle_ms"] = settled;
        MainThreadTicks::count(state, gap);
        state.counters["busy_ms"] = ticks.busiest();
        state.counters["held_ms"] = ticks.held();
        state.counters["late_ticks"] = ticks.late();
    }
}

// The drawer ------------------------------------------------------------------------------

constexpr int DrawerEntries = 10000;
constexpr int DrawerReporting = 6;
constexpr int DrawerRoundMs = 250;
constexpr int DrawerRounds = 12;

// Counts the row widgets that paint: a paint of a row or of anything in it counts its row.
class RowPaints : public QObject {
public:
    RowPaints() { qApp->installEventFilter(this); }
    ~RowPaints() override { qApp->removeEventFilter(this); }
    QSet<const TransferRow *> take() { return std::exchange(m_rows, {}); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            for (auto *widget = static_cast<QWidget *>(watched); widget;
                 widget = widget->parentWidget()) {
                if (auto *row = qobject_cast<TransferRow *>(widget)) {
                    m_rows.insert(row);
                    break;
                }
            }
        }
        return false;
    }

private:
    QSet<const TransferRow *> m_rows;
};

void drawer(benchmark::State &state)
{
    Server *s = server();
    if (!s) {
        state.SkipWithError("no fixture server");
        return;
    }
    for (auto _ : state) {
        // A list of its own, filled as the queue fills it, under the drawer that the queue's
        // controls act through.
        TransferList list;
        QList<QUuid> reporting;
        for (int index = 0; index < DrawerEntries; ++index) {
            auto entry =
                std::make_unique<Transfer>(QStringLiteral("file-%1.tar.gz").arg(index),
                                           index % 2 == 0, QStringLiteral("/srv/incoming"));
            const bool runs = index < DrawerReporting || index >= DrawerEntries - DrawerReporting;
            if (runs)
                entry->state = Transfer::State::Running;
            if (runs)
                reporting.append(entry->id);
            list.append(std::move(entry));
        }
        s->settings->set(Settings::TransfersOpen, false);
        written(*s);
        QWidget window;
        window.resize(520, 640);
        auto *layout = new QVBoxLayout(&window);
        layout->addStretch(1);
        auto *drawer = new TransfersDrawer(list, s->queue(), s->settings.defaults(), &window);
        layout->addWidget(drawer);
        window.show();
        QCoreApplication::processEvents();

        MainThreadTicks ticks;
        QElapsedTimer opening;
        opening.start();
        drawer->state().setOpen(true);
        while (drawer->rows().isEmpty() && opening.elapsed() < RunTimeoutMs)
            QCoreApplication::processEvents();
        const double opened = ms(opening);
        const qsizetype placed = drawer->rows().size();
        QCoreApplication::processEvents();
        const double openGap = ticks.longest();

        MainThreadTicks roundTicks;
        RowPaints paints;
        int rounds = 0;
        int mostPainted = 0;
        int strays = 0;
        QSet<QUuid> inView;
        for (const TransferRow *row : drawer->rows())
            inView.insert(row->entry().data(TransferList::IdRole).toUuid());
        double longestRound = 0;
        int reportingInView = 0;
        for (const QUuid &id : std::as_const(reporting))
            reportingInView += inView.contains(id) ? 1 : 0;
        QEventLoop loop;
        QTimer round;
        round.setInterval(DrawerRoundMs);
        QObject::connect(&round, &QTimer::timeout, [&] {
            // What the last round painted.
            const QSet<const TransferRow *> painted = paints.take();
            if (rounds > 0) {
                mostPainted = std::max(mostPainted, int(painted.size()));
                for (const TransferRow *row : painted) {
                    const QUuid id = row->entry().data(TransferList::IdRole).toUuid();
                    strays += inView.contains(id) && reporting.contains(id) ? 0 : 1;
                }
            }
            if (rounds == DrawerRounds) {
                loop.quit();
                return;
            }
            ++rounds;
            QElapsedTimer busy;
            busy.start();
            for (const QUuid &id : std::as_const(reporting))
                list.change(id, [rounds](Transfer &entry) {
                    entry.progress.fraction = double(rounds) / DrawerRounds;
                    entry.progress.bytesPerSecond = 1.5e6 + rounds;
                    entry.progress.timeLeft = QStringLiteral("00:%1").arg(60 - rounds);
                });
            longestRound = std::max(longestRound, ms(busy));
        });
        round.start();
        loop.exec();
        const MainThreadTicks::Gap gap = roundTicks.longestGap();

        // Every entry reports in one go.
        QElapsedTimer all;
        all.start();
        for (const QUuid &id : list.ids())
            list.change(id, [](Transfer &entry) { entry.progress.fraction = 0.5; });
        QCoreApplication::processEvents();
        const double allAtOnce = ms(all);

        state.SetIterationTime(opened / 1e3);
        state.counters["open_ms"] = opened;
        state.counters["rows_placed"] = double(placed);
        state.counters["reporting_in_view"] = double(reportingInView);
        state.counters["most_rows_painted"] = double(mostPainted);
        state.counters["stray_paints"] = double(strays);
        state.counters["all_report_ms"] = allAtOnce;
        state.counters["open_gap_ms"] = openGap;
        state.counters["round_ms"] = longestRound;
        MainThreadTicks::count(state, gap);
        state.counters["busy_ms"] = std::max(ticks.busiest(), roundTicks.busiest());
        state.counters["held_ms"] = std::max(ticks.held(), roundTicks.held());
        state.counters["late_ticks"] = roundTicks.late();
    }
}

// Many small files ------------------------------------------------------------------------

QString folderName(int folder)
{
    return QStringLiteral("folder-%1").arg(folder, 2, 10, QLatin1Char('0'));
}

QString fileName(int file)
{
    return QStringLiteral("file-%1").arg(file, 5, 10, QLatin1Char('0'));
}

// The tree's files relative to its root, in order.
const QStringList &smallFiles()
{
    static const QStringList files = [] {
        QStringList names;
        for (int file = 0; file < SmallFiles; ++file)
            names << folderName(file % SmallFolders) + QLatin1Char('/') + fileName(file);
        return names;
    }();
    return files;
}

// The local tree and its twin on the server, made once.
bool makeSmallTree(Server &s)
{
    static std::optional<bool> made;
    if (made)
        return *made;
    made = false;
    const QString root = s.localPath(QStringLiteral("small"));
    QRandomGenerator random(7);
    QByteArray bytes(64 << 10, Qt::Uninitialized);
    for (int folder = 0; folder < SmallFolders; ++folder) {
        if (!QDir().mkpath(root + QLatin1Char('/') + folderName(folder)))
            return false;
    }
    for (const QString &name : smallFiles()) {
        const int size = int(random.bounded(1, 65)) << 10;
        random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
        QFile file(root + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes.constData(), size) != size)
            return false;
    }
    const QString twinTree = s.remotePath(QStringLiteral("small"));
    const ProcessRun copy = ProcessRun::run(QStringLiteral("/bin/cp"),
                                            {QStringLiteral("-al"), root, twinTree}, {}, 120000);
    if (copy.exitCode != 0) {
        std::fprintf(stderr, "cp: %s\n", copy.err.constData());
        return false;
    }
    ProcessRun::run(QStringLiteral("/bin/chmod"),
                    {QStringLiteral("-R"), QStringLiteral("a+rX"), root});
    made = true;
    return true;
}

// lftp's mirror of from to to (reverse: local to server), four files at once. The
// milliseconds, or a negative number when it failed.
double lftpMirror(const Server &s, const QString &program, const QString &from, const QString &to,
                  bool reverse, const QString &home)
{
    // lftp's own files (history, cache) go to a folder of the run's own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.remove(QStringLiteral("LC_ALL"));
    const QString script =
        QStringLiteral("set sftp:connect-program %1\n"
                       "set sftp:auto-confirm yes\n"
                       "set net:max-retries 1\n"
                       "set cmd:fail-exit yes\n"
                       "open -u %2, -p %3 sftp://%4\n"
                       "mirror %5--parallel=4 %6 %7\n")
            .arg(Shell::quoted(s.sshd.sshWrapper() + QStringLiteral(" -a -x")),
                 Shell::quoted(SshdFixture::testUser()), QString::number(s.sshd.port()),
                 s.sshd.host(), reverse ? QStringLiteral("-R ") : QString(), Shell::quoted(from),
                 Shell::quoted(to));
    QElapsedTimer timer;
    timer.start();
    const ProcessRun run =
        ProcessRun::run(program, {QStringLiteral("-f"), QStringLiteral("/dev/stdin")},
                        script.toUtf8(), RunTimeoutMs, environment);
    const double taken = ms(timer);
    if (run.exitCode != 0) {
        std::fprintf(stderr, "lftp: %s\n", run.err.right(400).constData());
        return -1;
    }
    return taken;
}

// One `sftp -b` of lines over the browser's master. The milliseconds, or a negative number.
double sftpBatch(const Server &s, const QStringList &lines)
{
    QTemporaryDir dir(s.sockets.filePath(QStringLiteral("batch-XXXXXX")));
    const QString path = dir.filePath(QStringLiteral("batch"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    for (const QString &line : lines)
        file.write(RemoteText::encode(line) + '\n');
    file.close();
    const QStringList arguments =
        s.throughMaster() + QStringList{QStringLiteral("-b"), path, QStringLiteral("--"),
                                        SFTP::destination(s.sshd.server())};
    QElapsedTimer timer;
    timer.start();
    const ProcessRun run =
        ProcessRun::run(s.sshd.sftpWrapper(), arguments, {}, RunTimeoutMs, sftpEnvironment());
    const double taken = ms(timer);
    if (run.exitCode != 0) {
        std::fprintf(stderr, "sftp -r: %s\n", run.err.right(400).constData());
        return -1;
    }
    return taken;
}

double filesPerSecond(int files, double milliseconds)
{
    return milliseconds > 0 ? files * 1e3 / milliseconds : 0;
}

// Through the browser ---------------------------------------------------------------------

// What the file side asks for: FileBrowser::upload() and download() of the gigabyte, from the
// call until the browser shows the result (the reload that highlights an upload, the count
// of downloads moved into place), against the bare batch of the same transfer.
enum class Through { Upload, Replace, Download };
// The safe replace's pairs, in a row.
constexpr int ReplacePairs = 20;

const char *throughName(int kind)
{
    static const std::array<const char *, 3> Names = {"upload into an empty folder",
                                                      "upload over an existing file (safe replace)",
                                                      "download through staging"};
    return Names.at(size_t(kind));
}

// Runs loop until check, called once now and then by the connections, sets at or failure, or
// until RunTimeoutMs pass; then drops the connections and prints a failure under label. The
// time at the end, or -1.
template <typename Connections>
double awaitEnd(QEventLoop &loop, const std::function<void()> &check, const double &at,
                std::optional<QString> &failure, const Connections &connections, const char *label)
{
    QTimer::singleShot(RunTimeoutMs, &loop, [&] {
        failure = QStringLiteral("no end within the time allowed");
        loop.quit();
    });
    check();
    if (at < 0 && !failure)
        loop.exec();
    for (const QMetaObject::Connection &connection : connections)
        QObject::disconnect(connection);
    if (failure)
        std::fprintf(stderr, "%s: %s\n", label, qPrintable(*failure));
    return failure ? -1 : at;
}

// When the first entry's run began, when every entry was done, and when the browser's first
// listing after that began, in milliseconds of the run's timer: what the browser does before,
// the runs, and what it does after (up to its listing, and the listing with what follows).
struct Phases {
    double started = -1;
    double done = -1;
    double relisted = -1;
};

// The event loop runs until finished() holds, asked whenever the browser or the transfer list
// says something changed. It stops early when an entry fails or the problem line is set. The
// milliseconds of timer when finished() held, or a negative number.
double waitUntil(const Server &s, const QElapsedTimer &timer, const std::function<bool()> &finished,
                 Phases &phases)
{
    FileBrowser &browser = *s.browser;
    const TransferList &list = s.queue().transfers();
    QEventLoop loop;
    double at = -1;
    std::optional<QString> failure;
    const auto check = [&] {
        if (at >= 0 || failure)
            return;
        bool started = false;
        bool done = list.count() > 0;
        for (qsizetype row = 0; row < list.count(); ++row) {
            started = started || list.at(row).state != Transfer::State::Queued;
            done = done && list.at(row).isDone();
        }
        if (started && phases.started < 0)
            phases.started = ms(timer);
        if (done && phases.done < 0)
            phases.done = ms(timer);
        if (finished()) {
            at = ms(timer);
            // A download is counted as arrived once it is in place, which is a moment before
            // its row says done: its run ended no later than that.
            if (phases.done < 0)
                phases.done = at;
        } else if (browser.problem()) {
            failure = browser.problem();
        } else {
            for (qsizetype row = 0; row < list.count() && !failure; ++row)
                failure = list.at(row).error;
        }
        if (at >= 0 || failure)
            loop.quit();
    };
    const auto loading = [&] {
        if (phases.done >= 0 && phases.relisted < 0 && browser.loading())
            phases.relisted = ms(timer);
    };
    const std::array<QMetaObject::Connection, 6> connections = {
        QObject::connect(&browser, &FileBrowser::loadingChanged, loading),
        QObject::connect(&browser, &FileBrowser::highlightedChanged, check),
        QObject::connect(&browser, &FileBrowser::downloadedChanged, check),
        QObject::connect(&browser, &FileBrowser::problemChanged, check),
        QObject::connect(&list, &QAbstractItemModel::dataChanged, check),
        QObject::connect(&list, &QAbstractItemModel::rowsInserted, check)};
    return awaitEnd(loop, check, at, failure, connections, "browser");
}

// A transfer through the browser with the ticks beside it: the milliseconds (negative when it
// failed), the longest gap and the late ticks.
struct TimedRun {
    double ms = -1;
    MainThreadLoad load;
};

// The download of row into folder, or without a row the upload of local into it, from the
// call until the browser shows it: the download counted, or the upload's name highlighted.
TimedRun throughTheBrowser(const Server &s, const std::optional<RemoteFile> &row,
                           const QString &local, const QString &folder, const QString &name,
                           Phases &phases)
{
    FileBrowser &browser = *s.browser;
    const int downloaded = browser.downloaded();
    MainThreadTicks ticks;
    QElapsedTimer timer;
    timer.start();
    if (row)
        transfersOf(browser).download(remotePaths(browser, {*row}), folder, false);
    else
        transfersOf(browser).upload({local}, folder);
    TimedRun run;
    run.ms = waitUntil(
        s, timer,
        [&] {
            return row ? browser.downloaded() > downloaded
                       : browser.highlighted() == QStringList{name};
        },
        phases);
    run.load = loadOf(ticks);
    return run;
}

// The names in a folder, hidden ones too.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// A small file of the test user's where an upload replaces it.
bool writeExisting(const Server &s, const QString &path)
{
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("the old content\n") != 16)
        return false;
    file.close();
    s.sshd.giveToTestUser(path);
    return true;
}

// The browser showing folder, and for a download the row of name there: why not, or none.
const char *shownFor(const Server &s, const QString &folder, bool download, const QString &name,
                     std::optional<RemoteFile> &row)
{
    if (awaitTask(s.browser->open(folder, false, false), 60000) != std::optional<bool>(true))
        return "the browser could not show the folder";
    if (!download)
        return nullptr;
    const QList<RemoteFile> rows = s.browser->items({name});
    if (rows.size() != 1)
        return "the browser does not list what is to be downloaded";
    row = rows.first();
    return nullptr;
}

// An empty folder of the test user's on the server (a local one for downloads).
bool emptyFolder(const Server &s, const QString &path, bool remote)
{
    QDir(path).removeRecursively();
    if (!QDir().mkpath(path))
        return false;
    if (remote)
        s.sshd.giveToTestUser(path);
    return true;
}

// Range 0: the case (Through).
void throughBrowser(benchmark::State &state)
{
    Server *s = server();
    if (!s) {
        state.SkipWithError("no fixture server");
        return;
    }
    const auto kind = Through(state.range(0));
    const bool download = kind == Through::Download;
    FileBrowser &browser = *s->browser;
    TransferQueue &queue = s->queue();
    s->settings->set(Settings::FilesSimultaneous, qint64(2));
    s->settings->set(Settings::FilesExisting,
                     kind == Through::Replace ? ExistingFile::Replace : ExistingFile::Ask);
    written(*s);
    const QString name = QFileInfo(s->bigFile()).fileName();
    // Each side its own folder: the queue's is the one the browser shows, so that the reload
    // after an upload highlights what arrived.
    const QString queueFolder =
        download ? s->localPath(QStringLiteral("browser-queue"))
                 : s->remotePath(QStringLiteral("browser-queue-%1").arg(state.range(0)));
    const QString bareFolder =
        download ? s->localPath(QStringLiteral("browser-bare"))
                 : s->remotePath(QStringLiteral("browser-bare-%1").arg(state.range(0)));
    const QString queueTarget = queueFolder + QLatin1Char('/') + name;
    const QString bareTarget = bareFolder + QLatin1Char('/') + name;
    if (!emptyFolder(*s, queueFolder, !download) || !emptyFolder(*s, bareFolder, !download)) {
        state.SkipWithError("the folders could not be made");
        return;
    }
    std::optional<RemoteFile> row;
    if (const char *failed =
            shownFor(*s, download ? s->remote : queueFolder, download, name, row)) {
        state.SkipWithError(failed);
        return;
    }

    // The bare batch of the same transfer: the put, the put to a temporary name and the rename
    // over the old file, or the get.
    QStringList bareLines;
    switch (kind) {
    case Through::Upload:
        bareLines = putLines(s->bigFile(), bareTarget);
        break;
    case Through::Replace: {
        const QString temp = SFTP::tempName(bareTarget);
        bareLines = putLines(s->bigFile(), temp);
        bareLines << QStringLiteral("rename ") + quotedRemote(temp) + QLatin1Char(' ') +
                         quotedRemote(bareTarget);
        break;
    }
    case Through::Download:
        bareLines = getLines(s->remoteBig(), bareTarget);
        break;
    }
    // What each run finds: nothing at the target, or the old file the upload replaces.
    const auto ready = [&](const QString &target) {
        QFile::remove(target);
        return kind != Through::Replace || writeExisting(*s, target);
    };
    if (!ready(bareTarget) || !warmUp(*s, {bareLines}, {bareTarget})) {
        state.SkipWithError("a run failed");
        return;
    }
    static int run = 0;
    for (auto _ : state) {
        // What the runs before left alive: below this process (masters, sftp, shells) and
        // below the server (a connection's processes and its sessions).
        const ProcessTree::Count here = ProcessTree::below(::getpid());
        const ProcessTree::Count there = ProcessTree::below(s->sshd.sshdPid());
        const bool queueFirst = run++ % 2 == 0;
        double queued = -1;
        double bare = -1;
        MainThreadLoad load;
        Phases phases;
        for (const bool viaQueue : {queueFirst, !queueFirst}) {
            const QString &target = viaQueue ? queueTarget : bareTarget;
            if (!ready(target))
                break;
            if (viaQueue) {
                browser.setHighlighted({});
                browser.setProblem(std::nullopt);
                const TimedRun timed =
                    throughTheBrowser(*s, row, s->bigFile(), queueFolder, name, phases);
                queued = timed.ms;
                load = timed.load;
                queue.clearDone();
                queue.clearFailed();
            } else {
                // The same ticks beside the bare batch: on two cores their wake-ups slow a
                // transfer by themselves (a bare put of the gigabyte by about a fifth, measured
                // here), and both sides pay alike.
                const MainThreadTicks alike;
                bare = bareBatches(*s, {bareLines});
            }
            // The file whole, and nothing beside it: no temporary, no staging folder.
            const QString folder = viaQueue ? queueFolder : bareFolder;
            const bool whole = sizeOf(target) == BigBytes && entriesOf(folder) == QStringList{name};
            if (!whole)
                std::fprintf(stderr, "%s: %s\n", viaQueue ? "queue" : "bare sftp",
                             qPrintable(entriesOf(folder).join(QLatin1Char(' '))));
            QFile::remove(target);
            if (!whole) {
                queued = bare = -1;
                break;
            }
        }
        // What one look at a folder costs here: an upload makes one before its run and one
        // after it (the reload).
        double listing = 0;
        if (!download && queued >= 0 && bare >= 0) {
            const MainThreadTicks alike;
            listing = bareBatches(*s, {{QStringLiteral("cd ") + quotedRemote(queueFolder),
                                        QStringLiteral("ls -lan")}});
        }
        if (queued < 0 || bare < 0 || listing < 0) {
            state.SkipWithError("a run failed");
            break;
        }
        reportPair(state, queued, bare, load);
        state.counters["listing_ms"] = listing;
        state.counters["before_ms"] = phases.started;
        state.counters["run_ratio"] = bare / (phases.done - phases.started);
        state.counters["after_ms"] = queued - phases.done;
        state.counters["after_unlisted_ms"] =
            phases.relisted >= 0 ? phases.relisted - phases.done : queued - phases.done;
        state.counters["after_listing_ms"] = phases.relisted >= 0 ? queued - phases.relisted : 0;
        state.counters["processes"] = here.live;
        state.counters["unreaped"] = here.unreaped;
        state.counters["server_processes"] = there.live;
        state.counters["entries"] = double(queue.transfers().count());
    }
    s->settings->set(Settings::FilesExisting, Settings::FilesExisting.fallback);
    QDir(queueFolder).removeRecursively();
    QDir(bareFolder).removeRecursively();
}

// Range 0: download.
void smallFiles(benchmark::State &state)
{
    Server *s = server();
    if (!s) {
        state.SkipWithError("no fixture server");
        return;
    }
    const bool download = state.range(0) != 0;
    if (!makeSmallTree(*s)) {
        state.SkipWithError("the small files could not be written");
        return;
    }
    const std::optional<QString> lftpProgram = installedProgram(QStringLiteral("lftp"));
    s->settings->set(Settings::FilesSimultaneous, Settings::FilesSimultaneous.fallback);
    s->settings->set(Settings::FilesExisting, ExistingFile::Ask);
    written(*s);
    FileBrowser &browser = *s->browser;
    TransferQueue &queue = s->queue();
    const QString tree = QStringLiteral("small");
    const QString source = download ? s->remotePath(tree) : s->localPath(tree);
    const auto target = [&](const QString &name) {
        return download ? s->localPath(QStringLiteral("down-") + name)
                        : s->remotePath(QStringLiteral("up-") + name);
    };
    QTemporaryDir lftpHome;
    for (auto _ : state) {
        // Through the browser, as the user's upload or download of the folder goes: one entry,
        // which looks through the tree and sends it in several sessions at once, timed from
        // the call until the browser shows the result.
        const QString queueTarget = target(QStringLiteral("queue"));
        if (!emptyFolder(*s, queueTarget, !download)) {
            state.SkipWithError("the folders could not be made");
            return;
        }
        std::optional<RemoteFile> row;
        if (const char *failed =
                shownFor(*s, download ? s->remote : queueTarget, download, tree, row)) {
            state.SkipWithError(failed);
            return;
        }
        browser.setHighlighted({});
        browser.setProblem(std::nullopt);
        s->sshd.clearBatches();
        Phases phases;
        const TimedRun timed = throughTheBrowser(*s, row, source, queueTarget, tree, phases);
        const double queued = timed.ms;
        const int sessions = int(s->sshd.sftpArguments().size());
        queue.clearDone();
        queue.clearFailed();
        const int queuedFiles = countFiles(queueTarget);
        s->sshd.clearBatches();

        // One sftp batch over the same master.
        const QString sftpTarget = target(QStringLiteral("sftp"));
        const QString recursive = download ? QStringLiteral("get -r ") : QStringLiteral("put -r ");
        const double bare = sftpBatch(
            *s, {recursive + quotedRemote(source) + QLatin1Char(' ') + quotedRemote(sftpTarget)});
        const int bareFiles = countFiles(sftpTarget);

        // lftp, with connections of its own.
        double mirrored = -1;
        int mirroredFiles = 0;
        const QString lftpTarget = target(QStringLiteral("lftp"));
        if (lftpProgram) {
            if (!download) {
                // lftp makes the target as the test user; nothing may be in the way.
                QDir(lftpTarget).removeRecursively();
            }
            mirrored = lftpMirror(*s, *lftpProgram, source, lftpTarget, !download, lftpHome.path());
            mirroredFiles = countFiles(lftpTarget);
        }
        for (const QString &name :
             {QStringLiteral("queue"), QStringLiteral("sftp"), QStringLiteral("lftp")})
            QDir(target(name)).removeRecursively();

        if (queued < 0 || queuedFiles != SmallFiles || bare < 0 || bareFiles != SmallFiles ||
            (lftpProgram && (mirrored < 0 || mirroredFiles != SmallFiles))) {
            std::fprintf(stderr, "files: queue %d, sftp %d, lftp %d\n", queuedFiles, bareFiles,
                         mirroredFiles);
            state.SkipWithError("a run failed");
            return;
        }
        state.SetIterationTime(queued / 1e3);
        state.counters["queue_fps"] = filesPerSecond(SmallFiles, queued);
        state.counters["sftp_fps"] = filesPerSecond(SmallFiles, bare);
        state.counters["lftp_fps"] = lftpProgram ? filesPerSecond(SmallFiles, mirrored) : 0;
        MainThreadTicks::count(state, timed.load.gap);
        state.counters["busy_ms"] = timed.load.busy;
        state.counters["held_ms"] = timed.load.held;
        state.counters["late_ticks"] = timed.load.late;
        state.counters["before_ms"] = phases.started;
        state.counters["sessions"] = sessions;
    }
}

// A merge ---------------------------------------------------------------------------------

// The folders of the small tree that the server has before a merge, and how many files of
// each.
constexpr int KnownFolders = 10;
constexpr int KnownFiles = 10;

// The server's copy of the small tree's root with its first folders and their first files
// (the same bytes, so that neither "skip" nor "size" sends them again), inside folder.
bool makeMergeTarget(const Server &s, const QString &folder)
{
    QDir(folder).removeRecursively();
    const QString from = s.localPath(QStringLiteral("small"));
    const QString to = folder + QStringLiteral("/small");
    if (!QDir().mkpath(to))
        return false;
    QHash<QString, int> known;
    for (const QString &file : smallFiles()) {
        const QString parent = file.section(QLatin1Char('/'), 0, 0);
        if (parent >= folderName(KnownFolders))
            continue;
        int &count = known[parent];
        if (count == 0 && !QDir().mkpath(to + QLatin1Char('/') + parent))
            return false;
        if (count++ < KnownFiles &&
            !twin(from + QLatin1Char('/') + file, to + QLatin1Char('/') + file))
            return false;
    }
    s.sshd.giveToTestUser(folder);
    return true;
}

// The sftp runs of an upload, as the fixture's wrapper saw them, by what they did.
struct Runs {
    int total = 0;
    // "cd" and "ls -lan" of one folder: the upload's look at its destination before the
    // transfer, the reload that highlights what arrived after it ("cd", "pwd", "ls -lan").
    int destination = 0;
    int reloads = 0;
    // "-ls -lan" of every folder of the tree.
    int surveys = 0;
    // Batches that begin with "progress".
    int transfers = 0;
    int others = 0;
    QList<QStringList> transfer;
};

Runs runsOf(const Server &s)
{
    Runs runs;
    runs.total = int(s.sshd.sftpArguments().size());
    const QList<QStringList> batches = s.sshd.batches(RemoteText::decode);
    for (const QStringList &lines : batches) {
        // The upload's look lists the folder; the reload also asks where it went ("pwd").
        const bool listsOne = lines.size() >= 2 && lines.size() <= 3 &&
                              lines.first().startsWith(QStringLiteral("cd ")) &&
                              lines.last() == QStringLiteral("ls -lan") &&
                              (lines.size() == 2 || lines.at(1) == QStringLiteral("pwd"));
        const bool surveys =
            !lines.isEmpty() && std::all_of(lines.begin(), lines.end(), [](const QString &line) {
                return line.startsWith(QStringLiteral("-ls -lan "));
            });
        if (!lines.isEmpty() && lines.first() == QStringLiteral("progress")) {
            ++runs.transfers;
            runs.transfer.append(lines);
        } else if (listsOne) {
            ++(runs.transfers == 0 ? runs.destination : runs.reloads);
        } else if (surveys) {
            ++runs.surveys;
        } else {
            ++runs.others;
        }
    }
    // A run without a batch file.
    runs.others += runs.total - int(batches.size());
    return runs;
}

// Range 0: the policy (0: skip, 1: size).
void merge(benchmark::State &state)
{
    Server *s = server();
    if (!s) {
        state.SkipWithError("no fixture server");
        return;
    }
    if (!makeSmallTree(*s)) {
        state.SkipWithError("the small files could not be written");
        return;
    }
    FileBrowser &browser = *s->browser;
    TransferQueue &queue = s->queue();
    s->settings->set(Settings::FilesSimultaneous, Settings::FilesSimultaneous.fallback);
    s->settings->set(Settings::FilesExisting,
                     state.range(0) != 0 ? ExistingFile::Size : ExistingFile::Skip);
    written(*s);
    const QString folder = s->remotePath(QStringLiteral("merge"));
    const QString local = s->localPath(QStringLiteral("small"));
    const QString name = QFileInfo(local).fileName();
    const int sent = SmallFiles - KnownFolders * KnownFiles;
    if (!makeMergeTarget(*s, folder) ||
        awaitTask(browser.open(folder, false, false), 60000) != std::optional<bool>(true)) {
        state.SkipWithError("the server's folder could not be made or shown");
        return;
    }
    // Whether the server's rename replaces is asked once per connection, by its first
    // replace: not a cost of each merge.
    awaitTask(browser.session().hasPosixRename(), 60000);
    for (auto _ : state) {
        if (!makeMergeTarget(*s, folder)) {
            state.SkipWithError("the server's folder could not be made");
            break;
        }
        browser.setHighlighted({});
        browser.setProblem(std::nullopt);
        s->sshd.clearBatches();
        MainThreadTicks ticks;
        QElapsedTimer timer;
        timer.start();
        transfersOf(browser).upload({local}, folder);
        Phases phases;
        const double queued = waitUntil(
            *s, timer, [&] { return browser.highlighted() == QStringList{name}; }, phases);
        const MainThreadLoad load = loadOf(ticks);
        const Runs runs = runsOf(*s);
        queue.clearDone();
        queue.clearFailed();
        const int queuedFiles = countFiles(folder);

        // The same transfer batches, bare, into the same state of the server: the one that
        // sends no file (it makes the folders) first, then the others at once.
        const auto putsOf = [](const QStringList &lines) {
            return std::count_if(lines.cbegin(), lines.cend(), [](const QString &line) {
                return line.startsWith(QStringLiteral("put "));
            });
        };
        QList<QStringList> first;
        QList<QStringList> together;
        qsizetype puts = 0;
        for (const QStringList &lines : runs.transfer) {
            puts += putsOf(lines);
            (putsOf(lines) == 0 && first.isEmpty() ? first : together).append(lines);
        }
        double bare = -1;
        int bareFiles = 0;
        if (queued >= 0 && makeMergeTarget(*s, folder)) {
            const MainThreadTicks alike;
            const double folders = first.isEmpty() ? 0 : bareBatches(*s, first);
            const double files = folders < 0 ? -1 : bareBatches(*s, together);
            bare = files < 0 ? -1 : folders + files;
            bareFiles = countFiles(folder);
        }
        if (queued < 0 || queuedFiles != SmallFiles || bare < 0 || bareFiles != SmallFiles ||
            puts != sent) {
            std::fprintf(stderr, "files: queue %d, sftp %d; %d sent of the %d missing\n",
                         queuedFiles, bareFiles, int(puts), sent);
            state.SkipWithError("a run failed");
            break;
        }
        state.SetIterationTime(queued / 1e3);
        state.counters["queue_ms"] = queued;
        state.counters["sftp_ms"] = bare;
        state.counters["before_ms"] = phases.started;
        state.counters["run_ms"] = phases.done - phases.started;
        state.counters["after_ms"] = queued - phases.done;
        state.counters["files_sent"] = double(puts);
        state.counters["runs"] = runs.total;
        state.counters["destination_runs"] = runs.destination;
        state.counters["survey_runs"] = runs.surveys;
        state.counters["transfer_runs"] = runs.transfers;
        state.counters["reload_runs"] = runs.reloads;
        state.counters["other_runs"] = runs.others;
        MainThreadTicks::count(state, load.gap);
        state.counters["busy_ms"] = load.busy;
        state.counters["held_ms"] = load.held;
        state.counters["late_ticks"] = load.late;
    }
    s->settings->set(Settings::FilesExisting, Settings::FilesExisting.fallback);
    QDir(folder).removeRecursively();
}

// Between two servers ------------------------------------------------------------------------

constexpr double RelayGoal = 1.05;

// The relay folders in the application's temporary folder.
QStringList relayFolders()
{
    const QDir temporary(RuntimeDir::temporaryFolder().path);
    return temporary.entryList({QStringLiteral("quillmere-relay-*")},
                               QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// When the relay's two entries began and ended, in milliseconds of the run's timer.
struct RelayPhases {
    double fetchStarted = -1;
    double fetched = -1;
    double sendStarted = -1;
    double sent = -1;
};

// The event loop runs until the target highlights name, following both lists. It stops early
// when an entry fails or a problem line is set. The milliseconds of timer then, or a negative
// number.
double relayed(FileBrowser &source, FileBrowser &target, const QString &name,
               const QElapsedTimer &timer, RelayPhases &phases)
{
    const TransferList &fetches = queueOf(source).transfers();
    const TransferList &sends = queueOf(target).transfers();
    QEventLoop loop;
    double at = -1;
    std::optional<QString> failure;
    const auto check = [&] {
        if (at >= 0 || failure)
            return;
        const auto mark = [&](const TransferList &list, double &started, double &done) {
            for (qsizetype row = 0; row < list.count(); ++row) {
                const Transfer &entry = list.at(row);
                if (entry.state != Transfer::State::Queued && started < 0)
                    started = ms(timer);
                if (entry.isDone() && done < 0)
                    done = ms(timer);
                if (entry.error && !failure)
                    failure = entry.error;
            }
        };
        mark(fetches, phases.fetchStarted, phases.fetched);
        mark(sends, phases.sendStarted, phases.sent);
        if (target.highlighted() == QStringList{name})
            at = ms(timer);
        else if (!failure)
            failure = target.problem() ? target.problem() : source.problem();
        if (at >= 0 || failure)
            loop.quit();
    };
    std::vector<QMetaObject::Connection> connections;
    for (FileBrowser *browser : {&source, &target}) {
        connections.push_back(QObject::connect(browser, &FileBrowser::highlightedChanged, check));
        connections.push_back(QObject::connect(browser, &FileBrowser::problemChanged, check));
    }
    for (const TransferList *list : {&fetches, &sends}) {
        connections.push_back(QObject::connect(list, &QAbstractItemModel::dataChanged, check));
        connections.push_back(QObject::connect(list, &QAbstractItemModel::rowsInserted, check));
    }
    return awaitEnd(loop, check, at, failure, connections, "relay");
}

// The gigabyte brought by FileTransfers::bring() from the fixture as 127.0.0.1 (the browser
// above) into a folder of the fixture as "localhost" (a second browser, on a master of its
// own): the source's queue gets it into a staging folder in the application's temporary
// folder, and once it is there the target's queue puts it into the folder. Timed from the
// call until the target highlights what arrived, against a bare get of the file over the
// first master plus a bare put of the copy it made over the second; five pairs, paired and
// warmed up as above. Goal: at most 1.05 times the two bare runs.
void relay(benchmark::State &state)
{
    Server *s = server();
    FileBrowser *target = s ? s->second() : nullptr;
    if (!target) {
        state.SkipWithError("no fixture server");
        return;
    }
    FileBrowser &source = *s->browser;
    s->settings->set(Settings::FilesSimultaneous, qint64(2));
    s->settings->set(Settings::FilesExisting, ExistingFile::Ask);
    written(*s);
    const QString name = QFileInfo(s->remoteBig()).fileName();
    const QString queueFolder = s->remotePath(QStringLiteral("relay-queue"));
    const QString bareFolder = s->remotePath(QStringLiteral("relay-bare"));
    const QString queueTarget = queueFolder + QLatin1Char('/') + name;
    const QString bareTarget = bareFolder + QLatin1Char('/') + name;
    const QString bareCopy = s->localPath(QStringLiteral("relay-bare"));
    // The source shows the file, as when its row is copied; the target the folder it goes to.
    if (!emptyFolder(*s, queueFolder, true) || !emptyFolder(*s, bareFolder, true) ||
        awaitTask(source.open(s->remote, false, false), 60000) != std::optional<bool>(true) ||
        awaitTask(target->open(queueFolder, false, false), 60000) != std::optional<bool>(true)) {
        state.SkipWithError("the folders could not be made or shown");
        return;
    }
    const QStringList bareGet = getLines(s->remoteBig(), bareCopy);
    const QStringList barePut = putLines(bareCopy, bareTarget);
    // Both bare runs, the put of what the get made; the milliseconds of each, or negative.
    const auto bareRuns = [&]() -> std::pair<double, double> {
        const double got = bareBatches(*s, {bareGet});
        const double put = got >= 0 ? bareBatches(*s, {barePut}, true) : -1;
        return {got, put};
    };
    if (bareRuns().second < 0) {
        state.SkipWithError("a run failed");
        return;
    }
    QFile::remove(bareCopy);
    QFile::remove(bareTarget);
    static int run = 0;
    for (auto _ : state) {
        const bool queueFirst = run++ % 2 == 0;
        double queued = -1;
        std::pair<double, double> bare{-1, -1};
        MainThreadLoad load;
        RelayPhases phases;
        // The processor time each way cost, all processes counted: what a slower leg waited
        // for, a core or the disk, adds none.
        double relayCpu = -1;
        double bareCpu = -1;
        for (const bool viaQueue : {queueFirst, !queueFirst}) {
            const double cpuBefore = treeCpuMs();
            if (viaQueue) {
                target->setHighlighted({});
                target->setProblem(std::nullopt);
                source.setProblem(std::nullopt);
                MainThreadTicks ticks;
                QElapsedTimer timer;
                timer.start();
                transfersOf(*target).bring({s->remoteBig()}, &transfersOf(source), queueFolder);
                queued = relayed(source, *target, name, timer, phases);
                load = loadOf(ticks);
                relayCpu = treeCpuMs() - cpuBefore;
                // The staging folder goes off the main thread while the list is shown again.
                QElapsedTimer removing;
                removing.start();
                while (!relayFolders().isEmpty() && removing.elapsed() < 60000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                for (FileBrowser *browser : {&source, target}) {
                    queueOf(*browser).clearDone();
                    queueOf(*browser).clearFailed();
                }
            } else {
                // The same ticks beside the bare runs, as with the other cases.
                const MainThreadTicks alike;
                bare = bareRuns();
                bareCpu = treeCpuMs() - cpuBefore;
            }
            // The file whole, and nothing beside it: no temporary, no staging folder.
            const QString &arrived = viaQueue ? queueTarget : bareTarget;
            const QString folder = viaQueue ? queueFolder : bareFolder;
            const bool whole = sizeOf(arrived) == BigBytes &&
                               entriesOf(folder) == QStringList{name} && relayFolders().isEmpty();
            if (!whole)
                std::fprintf(stderr, "%s: %s; staging: %s\n", viaQueue ? "relay" : "bare sftp",
                             qPrintable(entriesOf(folder).join(QLatin1Char(' '))),
                             qPrintable(relayFolders().join(QLatin1Char(' '))));
            QFile::remove(arrived);
            QFile::remove(bareCopy);
            if (!whole) {
                queued = -1;
                break;
            }
        }
        if (queued < 0 || bare.first < 0 || bare.second < 0) {
            state.SkipWithError("a run failed");
            break;
        }
        reportPair(state, queued, bare.first + bare.second, load);
        state.counters["get_ms"] = bare.first;
        state.counters["put_ms"] = bare.second;
        state.counters["relay_ms"] = queued;
        state.counters["before_ms"] = phases.fetchStarted;
        state.counters["fetch_ms"] = phases.fetched - phases.fetchStarted;
        state.counters["handover_ms"] = phases.sendStarted - phases.fetched;
        state.counters["send_ms"] = phases.sent - phases.sendStarted;
        state.counters["after_ms"] = queued - phases.sent;
        state.counters["relay_cpu_ms"] = relayCpu;
        state.counters["bare_cpu_ms"] = bareCpu;
    }
    s->settings->set(Settings::FilesExisting, Settings::FilesExisting.fallback);
    QDir(queueFolder).removeRecursively();
    QDir(bareFolder).removeRecursively();
}

// The summary ----------------------------------------------------------------------------

const char *direction(int download)
{
    return download ? "download" : "upload";
}

struct Summary {
    const BenchSummary &runs;
    double longestGap = 0;

    std::vector<double> values(const std::string &name, const std::string &counter) const
    {
        return runs.values(name, counter);
    }
    double mostBusy = 0;
    double mostHeld = 0;

    // The main thread during the runs of name: the longest gap between ticks, the ticks later
    // than the goal, the most processor time the thread used between two ticks, and the longest
    // gap less its wait for a core (its own work and its own waits), which the goal is about
    // (beside other work a gap can be the thread waiting for a core).
    std::string loadText(const std::string &name)
    {
        const double gap = runs.best(name, "gap_ms");
        const double busy = runs.best(name, "busy_ms");
        const double held = runs.best(name, "held_ms");
        longestGap = std::max(longestGap, gap);
        mostBusy = std::max(mostBusy, busy);
        mostHeld = std::max(mostHeld, held);
        char text[600];
        std::snprintf(text, sizeof text,
                      "longest gap between 1 ms ticks %.1f ms (%s), %d tick(s) later than %.0f "
                      "ms; its own work between two ticks at most %.1f ms, a gap less its wait "
                      "for a core at most %.1f ms (goal: each at most %.0f ms)%s",
                      gap, runs.gapParts(name).c_str(), lateOf(name), BusyGoalMs, busy, held,
                      BusyGoalMs, belowTarget(busy <= BusyGoalMs && held <= BusyGoalMs));
        return text;
    }
    int lateOf(const std::string &name) const
    {
        double late = 0;
        for (const double run : values(name, "late_ticks"))
            late += run;
        return int(late);
    }

    void oneFile(int download)
    {
        const std::string name = "OneFile/download:" + std::to_string(download);
        const std::vector<double> queued = values(name, "queue_MBps");
        const std::vector<double> bare = values(name, "sftp_MBps");
        const std::vector<double> ratios = values(name, "ratio");
        const std::vector<double> gaps = values(name, "gap_ms");
        if (queued.empty())
            return;
        std::printf("One file of 1 GiB, %s (MB/s = 10^6 bytes a second):\n", direction(download));
        for (size_t pair = 0; pair < queued.size(); ++pair)
            std::printf("  pair %zu: queue %6.1f MB/s, bare sftp %6.1f MB/s, queue / sftp %.3f; "
                        "longest gap %.1f ms\n",
                        pair + 1, queued[pair], bare[pair], queued[pair] / bare[pair], gaps[pair]);
        const double ratio = median(queued) / median(bare);
        std::printf("  median: queue %6.1f MB/s, bare sftp %6.1f MB/s, queue / sftp %.3f "
                    "(median of the pairs' ratios %.3f; goal at least %.2f)%s\n",
                    median(queued), median(bare), ratio, median(ratios), RateGoal,
                    belowTarget(ratio >= RateGoal));
        std::printf("  the main thread during the queue's runs: %s\n", loadText(name).c_str());
    }

    void atOnce(int download)
    {
        std::printf("1 GiB split into N files, all at once, %s:\n", direction(download));
        std::map<int, double> totals;
        std::map<int, double> bareTotals;
        for (const int count : AtOnce) {
            const std::string name =
                "AtOnce/files:" + std::to_string(count) + "/download:" + std::to_string(download);
            const std::vector<double> queued = values(name, "queue_MBps");
            const std::vector<double> bare = values(name, "sftp_MBps");
            if (queued.empty())
                continue;
            std::printf("  N=%d runs:", count);
            for (size_t pair = 0; pair < queued.size(); ++pair)
                std::printf(" queue %.1f / sftp %.1f MB/s;", queued[pair], bare[pair]);
            const double ratio = median(queued) / median(bare);
            totals[count] = median(queued);
            bareTotals[count] = median(bare);
            std::printf("\n  N=%d median: queue %6.1f MB/s, %d bare sftp at once %6.1f MB/s, "
                        "queue / sftp %.3f (goal at least %.2f)%s; the main thread: %s\n",
                        count, median(queued), count, median(bare), ratio, RateGoal,
                        belowTarget(ratio >= RateGoal), loadText(name).c_str());
        }
        if (totals.count(1) && totals.count(6)) {
            const double scaling = totals[6] / totals[1];
            // Bare sftp beside it: what the master's one connection gives as the transfers on
            // it multiply.
            std::printf("  the queue's total at 6 / at 1: %.3f (goal at least %.2f)%s; bare "
                        "sftp's: %.3f\n",
                        scaling, ScalingGoal, belowTarget(scaling >= ScalingGoal),
                        bareTotals[6] / bareTotals[1]);
        }
    }

    void drawer()
    {
        const std::string name = "Drawer/";
        if (values(name, "open_ms").empty())
            return;
        std::printf("Drawer open on %d entries: opened in %.1f ms with %.0f row widgets; %d "
                    "entries (%.0f in view) reporting every %d ms: at most %.0f rows painted "
                    "after a round, %.0f painted that did not report, the longest round of reports "
                    "%.1f ms; all %d reporting at once "
                    "%.1f ms; longest gap between 1 ms ticks while opening %.1f ms; the main "
                    "thread while opening and reporting: %s\n",
                    DrawerEntries, runs.best(name, "open_ms"), runs.best(name, "rows_placed"),
                    2 * DrawerReporting, runs.best(name, "reporting_in_view"), DrawerRoundMs,
                    runs.best(name, "most_rows_painted"), runs.best(name, "stray_paints"),
                    runs.best(name, "round_ms"), DrawerEntries, runs.best(name, "all_report_ms"),
                    runs.best(name, "open_gap_ms"), loadText(name).c_str());
    }

    void controls()
    {
        static const std::array<const char *, 3> Names = {"stopAll", "clearFailed", "clearDone"};
        static const std::array<const char *, 3> States = {
            "queued behind one that holds the only slot", "stopped", "done among stopped ones"};
        for (int control = 0; control < 3; ++control) {
            const std::string name = "Controls/control:" + std::to_string(control);
            const std::vector<double> taken = values(name, "ms");
            if (taken.empty())
                continue;
            std::printf("%s over %.0f entries (%.0f of them %s; %.0f removed):", Names[control],
                        runs.best(name, "entries"),
                        control == 0   ? runs.best(name, "pending")
                        : control == 2 ? runs.best(name, "done")
                                       : runs.best(name, "entries"),
                        States[control], runs.best(name, "removed"));
            for (const double run : taken)
                std::printf(" %.2f", run);
            const double slowest = *std::max_element(taken.begin(), taken.end());
            std::printf(" ms; median %.2f ms, slowest %.2f ms (goal at most %.0f ms)%s; the "
                        "tasks it ended wound down in %.1f ms; the main thread (the call and the "
                        "winding down): %s\n",
                        median(taken), slowest, ControlGoalMs,
                        belowTarget(slowest <= ControlGoalMs), median(values(name, "settle_ms")),
                        loadText(name).c_str());
        }
    }

    void smallFiles(int download)
    {
        const std::string name = "SmallFiles/download:" + std::to_string(download);
        const std::vector<double> queued = values(name, "queue_fps");
        if (queued.empty())
            return;
        const double queue = median(queued);
        const double mirror = median(values(name, "lftp_fps"));
        std::printf("%d files of 1-64 KiB in %d folders, %s: the browser's %s of the folder "
                    "%.0f files/s (from the call until it shows the result; %.0f ms before the "
                    "entry ran, %.0f sftp sessions); sftp -b %s -r %.0f files/s; lftp mirror "
                    "--parallel=4 %s; browser / lftp %s%s\n",
                    SmallFiles, SmallFolders, direction(download), download ? "download" : "upload",
                    queue, median(values(name, "before_ms")), median(values(name, "sessions")),
                    download ? "get" : "put", median(values(name, "sftp_fps")),
                    mirror > 0 ? qPrintable(QStringLiteral("%1 files/s").arg(mirror, 0, 'f', 0))
                               : "not run",
                    mirror > 0 ? qPrintable(QString::number(queue / mirror, 'f', 3)) : "-",
                    mirror > 0 ? belowTarget(queue >= mirror) : "");
        std::printf("  the main thread: %s\n", loadText(name).c_str());
    }

    void throughBrowser(int kind)
    {
        const std::string name = "Browser/case:" + std::to_string(kind);
        const std::vector<double> queued = values(name, "queue_MBps");
        const std::vector<double> bare = values(name, "sftp_MBps");
        const std::vector<double> ratios = values(name, "ratio");
        const std::vector<double> gaps = values(name, "gap_ms");
        if (queued.empty())
            return;
        std::printf("1 GiB through the browser, %s (MB/s = 10^6 bytes a second; the browser from "
                    "the call until it shows the result):\n",
                    throughName(kind));
        const std::vector<double> before = values(name, "before_ms");
        const std::vector<double> runs = values(name, "run_ratio");
        const std::vector<double> after = values(name, "after_ms");
        const std::vector<double> unlisted = values(name, "after_unlisted_ms");
        const std::vector<double> relisting = values(name, "after_listing_ms");
        const std::vector<double> processes = values(name, "processes");
        const std::vector<double> unreaped = values(name, "unreaped");
        const std::vector<double> serverProcesses = values(name, "server_processes");
        for (size_t pair = 0; pair < queued.size(); ++pair)
            std::printf("  pair %zu: browser %6.1f MB/s, bare sftp %6.1f MB/s, browser / sftp "
                        "%.3f (before the entry's run %.0f ms, its run alone / sftp %.3f, after "
                        "it %.0f ms: %.0f until the reload, %.0f the reload); longest gap %.1f "
                        "ms; before the pair %.0f processes below this one (%.0f unreaped), "
                        "%.0f below the server\n",
                        pair + 1, queued[pair], bare[pair], queued[pair] / bare[pair], before[pair],
                        runs[pair], after[pair], unlisted[pair], relisting[pair], gaps[pair],
                        processes[pair], unreaped[pair], serverProcesses[pair]);
        // Run after run, the time after the entry's run stays flat: the first runs' against
        // the last runs'.
        const size_t third = after.size() / 3;
        if (third > 0) {
            const std::vector<double> first(after.begin(), after.begin() + std::ptrdiff_t(third));
            const std::vector<double> last(after.end() - std::ptrdiff_t(third), after.end());
            std::printf("  after the entry's run: median of the first %zu pairs %.0f ms, of the "
                        "last %zu %.0f ms\n",
                        third, median(first), third, median(last));
        }
        const double ratio = median(queued) / median(bare);
        std::printf("  median: browser %6.1f MB/s, bare sftp %6.1f MB/s, browser / sftp %.3f "
                    "(median of the pairs' ratios %.3f; goal at least %.2f)%s; before the run "
                    "%.0f ms, the run alone / sftp %.3f, after it %.0f ms\n",
                    median(queued), median(bare), ratio, median(ratios), RateGoal,
                    belowTarget(ratio >= RateGoal), median(before), median(runs), median(after));
        if (kind != int(Through::Download))
            std::printf("  one bare sftp batch that lists the folder (\"cd\", \"ls -lan\"): "
                        "%.0f ms\n",
                        median(values(name, "listing_ms")));
        std::printf("  the main thread during the browser's runs: %s\n", loadText(name).c_str());
    }

    void merge(int policy)
    {
        const std::string name = "Merge/policy:" + std::to_string(policy);
        const std::vector<double> queued = values(name, "queue_ms");
        if (queued.empty())
            return;
        const std::vector<double> bare = values(name, "sftp_ms");
        const std::vector<double> total = values(name, "runs");
        const std::vector<double> destination = values(name, "destination_runs");
        const std::vector<double> surveys = values(name, "survey_runs");
        const std::vector<double> transfers = values(name, "transfer_runs");
        const std::vector<double> reloads = values(name, "reload_runs");
        const std::vector<double> others = values(name, "other_runs");
        const std::vector<double> sent = values(name, "files_sent");
        const std::vector<double> gaps = values(name, "gap_ms");
        const std::vector<double> before = values(name, "before_ms");
        const std::vector<double> runTimes = values(name, "run_ms");
        const std::vector<double> after = values(name, "after_ms");
        std::printf(
            "A merge of %d files in %d folders into their folder on the server, which holds "
            "%d of the folders with %d of their files, policy %s (from the call of "
            "upload() until the reload highlights the folder):\n",
            SmallFiles, SmallFolders, KnownFolders, KnownFiles, policy ? "size" : "skip");
        bool once = true;
        for (size_t run = 0; run < queued.size(); ++run) {
            std::printf("  run %zu: %.0f sftp runs: %.0f listing of the destination, %.0f survey "
                        "listing, %.0f transfer (%.0f files), %.0f reload, %.0f other; browser "
                        "%.2f s (before the entry's run %.0f ms, the run with its survey %.2f s, "
                        "after it %.0f ms), the same transfer batches bare %.2f s; longest gap "
                        "%.1f ms\n",
                        run + 1, total[run], destination[run], surveys[run], transfers[run],
                        sent[run], reloads[run], others[run], queued[run] / 1e3, before[run],
                        runTimes[run] / 1e3, after[run], bare[run] / 1e3, gaps[run]);
            once = once && surveys[run] == 1 && others[run] == 0 && destination[run] == 1 &&
                   reloads[run] == 1;
        }
        std::printf("  one survey listing run, the transfer's runs, nothing else but the "
                    "destination's listing before and the reload after (goal: in every run)%s\n",
                    belowTarget(once));
        std::printf("  the main thread from the call to the highlight: %s\n",
                    loadText(name).c_str());
    }
    void relay()
    {
        const std::string name = "Relay/";
        const std::vector<double> relays = values(name, "relay_ms");
        if (relays.empty())
            return;
        const std::vector<double> gets = values(name, "get_ms");
        const std::vector<double> puts = values(name, "put_ms");
        const std::vector<double> before = values(name, "before_ms");
        const std::vector<double> fetches = values(name, "fetch_ms");
        const std::vector<double> handovers = values(name, "handover_ms");
        const std::vector<double> sends = values(name, "send_ms");
        const std::vector<double> after = values(name, "after_ms");
        const std::vector<double> gaps = values(name, "gap_ms");
        const std::vector<double> relayCpu = values(name, "relay_cpu_ms");
        const std::vector<double> bareCpu = values(name, "bare_cpu_ms");
        std::printf("1 GiB copied between two servers (the fixture as 127.0.0.1 and as localhost), "
                    "from the call of bring() until the target highlights it, against a bare get "
                    "plus a bare put:\n");
        std::vector<double> ratios;
        for (size_t pair = 0; pair < relays.size(); ++pair) {
            ratios.push_back(relays[pair] / (gets[pair] + puts[pair]));
            std::printf("  pair %zu: relay %.0f ms, bare get %.0f + put %.0f = %.0f ms, relay / "
                        "bare %.3f (before the get %.0f ms, get %.0f ms, hand-over %.0f ms, put "
                        "%.0f ms, after it %.0f ms); longest gap %.1f ms\n",
                        pair + 1, relays[pair], gets[pair], puts[pair], gets[pair] + puts[pair],
                        ratios.back(), before[pair], fetches[pair], handovers[pair], sends[pair],
                        after[pair], gaps[pair]);
            std::printf("    processor time, every process of the run counted: relay %.0f ms, "
                        "bare %.0f ms, relay / bare %.3f\n",
                        relayCpu[pair], bareCpu[pair], relayCpu[pair] / bareCpu[pair]);
        }
        const double bare = median(gets) + median(puts);
        const double ratio = median(relays) / bare;
        std::printf("  median: relay %.0f ms, bare get %.0f + put %.0f = %.0f ms, relay / bare "
                    "%.3f (median of the pairs' ratios %.3f; goal at most %.2f)%s\n",
                    median(relays), median(gets), median(puts), bare, ratio, median(ratios),
                    RelayGoal, belowTarget(ratio <= RelayGoal));
        std::printf("  processor time at the median: relay %.0f ms, bare %.0f ms, relay / bare "
                    "%.3f: where a pair's times differ more, its slower side waited (for a core "
                    "or the disk)\n",
                    median(relayCpu), median(bareCpu), median(relayCpu) / median(bareCpu));
        std::printf("  the main thread during the relays: %s\n", loadText(name).c_str());
    }
};

} // namespace

BENCHMARK(oneFile)
    ->Name("OneFile")
    ->ArgName("download")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(atOnce)
    ->Name("AtOnce")
    ->ArgNames({"files", "download"})
    ->ArgsProduct({{1, 2, 4, 6}, {0, 1}})
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(controls)
    ->Name("Controls")
    ->ArgName("control")
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(smallFiles)
    ->Name("SmallFiles")
    ->ArgName("download")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// The safe replace runs twenty pairs in a row: what the time after its run does from one to
// the next shows whether something builds up.
BENCHMARK(throughBrowser)
    ->Name("Browser")
    ->ArgName("case")
    ->Arg(int(Through::Upload))
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(throughBrowser)
    ->Name("Browser")
    ->ArgName("case")
    ->Arg(int(Through::Replace))
    ->Iterations(1)
    ->Repetitions(ReplacePairs)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(throughBrowser)
    ->Name("Browser")
    ->ArgName("case")
    ->Arg(int(Through::Download))
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(drawer)->Name("Drawer")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(relay)->Name("Relay")->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(merge)
    ->Name("Merge")
    ->ArgName("policy")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The drawer's measurement draws its widgets offscreen unless a display is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // A line for every transfer that starts and ends would bury the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("app.quillmere.*.info=false"));
    const QString home = [] {
        const QByteArray user = QFile::encodeName(SshdFixture::testUser());
        const struct passwd *account = ::getpwnam(user.constData());
        return account ? QFile::decodeName(account->pw_dir) : QDir::tempPath();
    }();
    for (const QString &folder : {QDir::tempPath(), home}) {
        const qint64 free = freeBytes(folder);
        if (free < NeededBytes) {
            std::printf("Skipped: %.1f GiB free in %s, and the runs need %.0f GiB there.\n",
                        double(free) / double(qint64(1) << 30), qPrintable(folder),
                        double(NeededBytes) / double(qint64(1) << 30));
            return 0;
        }
    }
    // Each benchmark alternates its own runs, and the split files are made once per count:
    // random interleaving (the other programs' setting) would write them again at every turn.
    benchmark::Initialize(&argc, argv);
    BenchSummary runs;
    benchmark::RunSpecifiedBenchmarks(&runs);

    std::printf("\n");
    Summary summary{runs};
    for (const int download : {0, 1})
        summary.oneFile(download);
    for (const int download : {0, 1})
        summary.atOnce(download);
    summary.controls();
    for (const int download : {0, 1})
        summary.smallFiles(download);
    for (const int kind : {0, 1, 2})
        summary.throughBrowser(kind);
    for (const int policy : {0, 1})
        summary.merge(policy);
    summary.relay();
    summary.drawer();
    std::printf("The main thread in all the queue's runs: longest gap between 1 ms ticks %.1f ms; "
                "its own work between two ticks at most %.1f ms, a gap less its wait for a core "
                "at most %.1f ms (goal: each at most %.0f ms)%s\n",
                summary.longestGap, summary.mostBusy, summary.mostHeld, BusyGoalMs,
                belowTarget(summary.mostBusy <= BusyGoalMs && summary.mostHeld <= BusyGoalMs));
    if (made) {
        if (made->other)
            awaitTask(made->other->close());
        awaitTask(made->browser->close());
        made.reset();
    }
    benchmark::Shutdown();
    return 0;
}
