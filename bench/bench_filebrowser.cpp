#include "AwaitTask.h"
#include "BareSftp.h"
#include "BenchSummary.h"
#include "MainThreadTicks.h"
#include "ModelSignals.h"
#include "ProcessRun.h"
#include "SshdFixture.h"
#include "ThreadClocks.h"
#include "TreeCpu.h"
#include "app/ProductDefaults.h"
#include "files/FileBrowser.h"
#include "files/FileListModel.h"
#include "files/FileTree.h"
#include "files/ServerChanges.h"
#include "files/ServerSearch.h"
#include "files/SortOrder.h"
#include "platform/Defaults.h"
#include "platform/OpenSSH.h"
#include "platform/ProgramRunner.h"
#include "platform/PtyProcess.h"
#include "platform/Shell.h"
#include "remote/FolderNames.h"
#include "remote/RemoteText.h"
#include "remote/SFTPListing.h"
#include "remote/SFTPText.h"
#include "remote/ServerSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

// The remote browser's listing path with 10,000 entries.
//
// Parsing: SFTP::listing of 10,000 lines as sftp prints `ls -lan` on a terminal (generated
// in its exact format: files, folders and links, plain, accented, spaced, hidden and escaped
// names, times of day and years), and SFTP::listings of the whole batch output the browser
// reads. FileTree::rows of those rows, folders first, without and with a filter. Each with
// TZ unset and with TZ=":/etc/localtime" (the same zone, which glibc then reads once instead
// of checking /etc/localtime at every local-time conversion). Goal: at most 10 ms each.
//
// Opening: FileBrowser::open of a folder of 10,000 entries with 1,000 links (500 to
// folders) on the fixture's sshd, against the same sftp batch run bare over the same master
// with its output going into a file (as `sftp -b batch > file` writes it), pair by pair in the
// same runs (their order alternates). Goal: the opening at most 1.10 times the bare batch.
// Printed beside them, not paired: the same batch bare on a pseudo terminal, and the bare
// shell that the opening runs beside sftp. Meanwhile a 16 ms timer ticks on the main thread;
// a tick late by more than 16 ms means the main thread was busy that long. The processor
// time each took, everywhere (client, master and server), is printed beside, and of the opening's
// the share of this process alone (all its threads: reading, parsing, checking). The same for
// 100,000 entries (1,000 links).
//
// Searching: FileBrowser::search of a name that 1,000 items below the folder hold (in ten
// subfolders, among 2,000 others), against one `find … -exec ls -ldn -- {} +` of the same items
// run bare over the same master, in the same runs (their order alternates); the search's own
// script as it runs on a server whose find has no -printf (one ls after find) is shown beside
// them. Goal: the search at most 1.5 times the bare find.
//
// Starting a program: one run of /bin/true through the program runner (its child set-up, its
// waits), against the same run through a bare QProcess, in pairs (their order alternates), while
// the browser holds the 100,000 entries' rows (a process grown large makes a fork costly): the
// time each took and the processor time of the thread that started it.
//
// The list's model: what a folder of 10,000 entries opened, and one entry of it renamed (which
// moves it elsewhere in the order), cost the file list's model once the browser has the new
// listing, and which of the model's signals the views get for it.
namespace {

constexpr int ListedEntries = 10000;
constexpr int LargeEntries = 100000;
constexpr int Links = 1000;
constexpr int SearchMatches = 1000;
constexpr int TickMs = 16;
const QByteArray ZoneFile = QByteArrayLiteral(":/etc/localtime");

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// TZ unset (as on this machine) or naming the system's zone file.
void setZoneVariable(bool set)
{
    if (set)
        qputenv("TZ", ZoneFile);
    else
        qunsetenv("TZ");
    tzset();
}

// Parsing -------------------------------------------------------------------------------

const std::array<const char *, 12> Months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// sftp's date column: the time of day within the past six months, else the year.
QByteArray sftpDate(const QDateTime &when, const QDateTime &now)
{
    const QDate day = when.date();
    const bool recent = when <= now && when.secsTo(now) < 182LL * 86400;
    const QByteArray last = recent ? when.time().toString(QStringLiteral("HH:mm")).toLatin1()
                                   : QByteArray(" ") + QByteArray::number(day.year());
    return QByteArray(Months.at(size_t(day.month() - 1))) + ' ' +
           QByteArray::number(day.day()).rightJustified(2, ' ') + ' ' + last;
}

// One line as sftp 9.2 prints it: "%s %4s %-8s %-8s %8llu %s %s".
QByteArray sftpLine(const char *mode, const QByteArray &user, qint64 size, const QByteArray &date,
                    const QByteArray &name)
{
    return QByteArray(mode) + ' ' + QByteArray("?").rightJustified(4, ' ') + ' ' +
           user.leftJustified(8, ' ') + ' ' + user.leftJustified(8, ' ') + ' ' +
           QByteArray::number(size).rightJustified(8, ' ') + ' ' + date + ' ' + name + "\r\n";
}

// The name of entry i as sftp prints it: mostly plain, some accented, with spaces, hidden,
// or holding a control character (printed as its octal escape).
QByteArray printedName(int i, const char *stem)
{
    const QByteArray number = QByteArray::number(i).rightJustified(5, '0');
    switch (i % 20) {
    case 3:
        return QByteArray("r\xc3\xa9sum\xc3\xa9-") + stem + '-' + number;
    case 7:
        return QByteArray("notes for ") + stem + ' ' + number;
    case 11:
        return QByteArray(".") + stem + '-' + number;
    case 13:
        return QByteArray(stem) + "\\033bell-" + number;
    default:
        return QByteArray(stem) + '-' + number;
    }
}

struct Generated {
    QString output;  // the whole batch: cd, pwd, ls -lan with "." and ".."
    QString listing; // the rows alone
    QStringList commands;
};

Generated generated(int count, const QDateTime &now)
{
    QByteArray rows;
    rows.reserve(count * 80);
    rows += sftpLine("drwxr-xr-x", "deploy", 4096, sftpDate(now, now), ".");
    rows += sftpLine("drwxr-xr-x", "root", 4096, sftpDate(now.addDays(-400), now), "..");
    const int folders = count / 10;
    const int links = count / 10;
    for (int i = 0; i < count; ++i) {
        // Spread over two years, a few in the future (a server clock ahead).
        const QDateTime when = now.addSecs(-qint64(i) * 6311 + (i % 97 == 0 ? 3 * 86400 : 0));
        const QByteArray date = sftpDate(when, now);
        const QByteArray user = i % 5 == 0 ? "www-data" : "deploy";
        if (i < folders)
            rows += sftpLine("drwxr-xr-x", user, 4096, date, printedName(i, "folder"));
        else if (i < folders + links)
            rows += sftpLine("lrwxrwxrwx", user, 12, date, printedName(i, "link"));
        else
            rows += sftpLine(i % 9 == 0 ? "-rwxr-xr-x" : "-rw-r--r--", user,
                             qint64(i) * 7919 % 100000000, date, printedName(i, "file"));
    }
    Generated result;
    result.listing = QString::fromUtf8(rows);
    result.commands = {QStringLiteral("cd \"/srv/www\""), QStringLiteral("pwd"),
                       QStringLiteral("ls -lan")};
    result.output = QStringLiteral("sftp> cd \"/srv/www\"\r\nsftp> pwd\r\nRemote working "
                                   "directory: /srv/www\r\nsftp> ls -lan\r\n") +
                    result.listing;
    return result;
}

const Generated &listingText(int count = ListedEntries)
{
    static const Generated text = generated(ListedEntries, QDateTime::currentDateTime());
    static const Generated large = generated(LargeEntries, QDateTime::currentDateTime());
    return count == LargeEntries ? large : text;
}

void listing(benchmark::State &state)
{
    setZoneVariable(state.range(0) != 0);
    const QString &text = listingText().listing;
    qsizetype rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // As the browser calls it: now and the system's zone taken at the call.
        rows = SFTP::listing(text).size();
        const double taken = ms(timer);
        state.SetIterationTime(taken / 1e3);
        state.counters["ms"] = taken;
    }
    state.counters["rows"] = double(rows);
}

// Range 0: TZ set; range 1: entries.
void listings(benchmark::State &state)
{
    setZoneVariable(state.range(0) != 0);
    const Generated &text = listingText(int(state.range(1)));
    qsizetype rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        rows = SFTP::listings(text.output, text.commands).value(2).files.size();
        const double taken = ms(timer);
        state.SetIterationTime(taken / 1e3);
        state.counters["ms"] = taken;
    }
    state.counters["rows"] = double(rows);
}

// The parsed rows as the browser keeps them: half the links lead to folders.
QList<RemoteFile> markedRows(int count)
{
    QList<RemoteFile> parsed = SFTP::listing(listingText(count).listing);
    int link = 0;
    for (RemoteFile &row : parsed) {
        if (row.kind == RemoteFile::Kind::Link)
            row.folderLink = link++ % 2 == 0;
    }
    return parsed;
}

const QList<RemoteFile> &parsedRows(int count)
{
    static const QList<RemoteFile> rows = markedRows(ListedEntries);
    static const QList<RemoteFile> large = markedRows(LargeEntries);
    return count == LargeEntries ? large : rows;
}

// Range 0: TZ set; range 1: the filter ("" or a text some names contain, in another case and
// without its accent); range 2: entries.
const std::array<QString, 2> Filters = {QString(), QStringLiteral("RESUME-FILE-0")};

void treeRows(benchmark::State &state)
{
    setZoneVariable(state.range(0) != 0);
    const QString filter = Filters.at(size_t(state.range(1)));
    const QList<RemoteFile> &files = parsedRows(int(state.range(2)));
    const QHash<QString, QList<RemoteFile>> children;
    const QSet<QString> opened;
    const SortOrder order = SortOrder::byName();
    qsizetype shown = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        shown = FileTree::rows(files, children, opened, filter, false, true, order).size();
        const double taken = ms(timer);
        state.SetIterationTime(taken / 1e3);
        state.counters["ms"] = taken;
    }
    state.counters["rows"] = double(shown);
}

// Opening on the fixture's sshd -------------------------------------------------------------

// Makes a folder of count entries in the fixture's folder: 10% folders, 1,000 links (half
// to folders, half to files), the rest empty files.
bool makeFolder(const SshdFixture &sshd, const QString &folder, int count)
{
    const QString script =
        QStringLiteral(
            "rm -rf %1 && mkdir -p %1 && cd %1 && perl -e '"
            "my ($n, $links) = @ARGV; my $folders = int($n / 10);"
            "for my $i (0 .. $folders - 1) { mkdir(sprintf(\"folder-%06d\", $i)) or die }"
            "for my $i (0 .. $links - 1) { my $t = $i % 2 ? sprintf(\"file-%06d\", $i)"
            " : sprintf(\"folder-%06d\", $i); symlink($t, sprintf(\"link-%06d\", $i)) or die }"
            "for my $i (0 .. $n - $folders - $links - 1) {"
            " open(my $f, \">\", sprintf(\"file-%06d\", $i)) or die; close($f) }' %2 %3")
            .arg(Shell::quoted(folder))
            .arg(count)
            .arg(Links);
    const ProcessRun run = sshd.ssh(script, {}, 120000);
    if (run.exitCode != 0)
        std::fprintf(stderr, "making %s failed: %s\n", qPrintable(folder), run.err.constData());
    return run.exitCode == 0;
}

// Makes a folder whose ten subfolders hold SearchMatches files named "match-…" among twice as
// many others, and beside it a folder with a find that refuses -printf, for the search's other
// form.
bool makeSearchFolder(const SshdFixture &sshd, const QString &folder, const QString &plainFind)
{
    const QString script =
        QStringLiteral(
            "rm -rf %1 && mkdir -p %1 && cd %1 && perl -e '"
            "my ($n) = @ARGV; for my $d (0 .. 9) { mkdir(\"sub-$d\") or die;"
            " for my $i (0 .. $n / 10 - 1) { for my $f (\"match-$i\", \"other-$i\", \"else-$i\") {"
            " open(my $h, \">\", \"sub-$d/$f\") or die; close($h) } } }' %2 && mkdir -p %3 && "
            "printf '#!/bin/sh\\nfor a in \"$@\"; do [ \"$a\" = -printf ] && exit 1; done\\n"
            "exec /usr/bin/find \"$@\"\\n' > %3/find && chmod +x %3/find")
            .arg(Shell::quoted(folder))
            .arg(SearchMatches)
            .arg(Shell::quoted(plainFind));
    const ProcessRun run = sshd.ssh(script, {}, 120000);
    if (run.exitCode != 0)
        std::fprintf(stderr, "making %s failed: %s\n", qPrintable(folder), run.err.constData());
    return run.exitCode == 0;
}

struct Server {
    SshdFixture sshd;
    QTemporaryDir sockets{QStringLiteral("/tmp/qm-bench-XXXXXX")};
    QTemporaryDir settingsFolder;
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<FileBrowser> browser;
    QString socket;
    QString error;

    QString folder(int count) const
    {
        return sshd.workDir() + QStringLiteral("/entries-%1").arg(count);
    }
    QString searchFolder() const { return sshd.workDir() + QStringLiteral("/search"); }
    QString plainFind() const { return sshd.workDir() + QStringLiteral("/plain-find"); }

    bool prepare()
    {
        if (!sshd.start()) {
            error = sshd.error();
            return false;
        }
        sshd.usePrograms();
        OpenSSH::setAskpass(QStringLiteral("/bin/false"));
        if (!makeFolder(sshd, folder(ListedEntries), ListedEntries) ||
            !makeFolder(sshd, folder(LargeEntries), LargeEntries) ||
            !makeSearchFolder(sshd, searchFolder(), plainFind())) {
            error = QStringLiteral("the folders could not be made");
            return false;
        }
        defaults =
            std::make_unique<Defaults>(settingsFolder.filePath(QStringLiteral("settings.ini")));
        Settings::registerDefaults(*defaults);
        socket = sockets.filePath(QStringLiteral("files"));
        browser = std::make_unique<FileBrowser>(
            std::make_unique<ServerSession>(sshd.server(QStringLiteral("Bench")), socket,
                                            *defaults),
            *defaults, BrowserServices());
        const QString start = folder(ListedEntries);
        awaitTask(browser->start([start]() -> std::optional<QString> { return start; }), 120000);
        if (browser->status() != FileBrowser::Status::ready() ||
            browser->files().size() < ListedEntries / 2) {
            error = QStringLiteral(
                        "the browser did not list the folder (%1 rows at %2, state %5): %3 %4")
                        .arg(browser->files().size())
                        .arg(browser->path(), browser->status().message(),
                             browser->problem().value_or(QString()))
                        .arg(int(browser->status().kind()));
            return false;
        }
        return true;
    }

    // ssh and sftp through the browser's master, never logging in on their own.
    QStringList throughMaster() const { return BareSftp::throughMaster(socket); }
};

std::unique_ptr<Server> made;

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

// The browser's batch run bare, its output into a file: the milliseconds it took, or a
// negative number when it failed or listed too few entries.
double bareBatch(const Server &s, const QString &folder, int entries, qsizetype *bytes, double *cpu)
{
    QByteArray output;
    const double cpuBefore = treeCpuMs();
    const double taken = BareSftp::listingIntoFile(
        s.throughMaster(), SFTP::destination(s.sshd.server()), folder, &output);
    *cpu = treeCpuMs() - cpuBefore;
    *bytes = output.size();
    return output.count('\n') >= entries ? taken : -1;
}

// The same on a pseudo terminal, as the browser ran it before.
double bareBatchOnPty(const Server &s, const QString &folder, int entries)
{
    QByteArray output;
    const double taken =
        BareSftp::listing(s.throughMaster(), SFTP::destination(s.sshd.server()), folder, &output);
    return output.count('\n') >= entries ? taken : -1;
}

// The names shell run bare: the script the browser starts beside its listing, which prints
// the names sftp does not print plainly and the links that lead to folders.
double bareShell(const Server &s, const QString &folder, int folderLinks)
{
    QStringList arguments = s.throughMaster();
    arguments << QStringLiteral("-T") << QStringLiteral("--") << SFTP::destination(s.sshd.server())
              << FolderNames::command(folder, false);
    QElapsedTimer timer;
    timer.start();
    const ProcessRun run = ProcessRun::run(OpenSSH::ssh(), arguments);
    const double taken = ms(timer);
    const std::optional<FolderNames> names = FolderNames::read(QString::fromUtf8(run.out));
    return run.exitCode == 0 && names && names->folderLinks.size() == folderLinks ? taken : -1;
}

double browserOpen(Server &s, const QString &folder, MainThreadTicks::Gap *gap, qsizetype *rows,
                   double *cpu, double *own)
{
    const double cpuBefore = treeCpuMs();
    const ProcessCpu ownBefore = processCpu();
    QElapsedTimer timer;
    const MainThreadTicks ticks(TickMs);
    timer.start();
    const std::optional<bool> opened = awaitTask(s.browser->open(folder, false, true), 120000);
    const double taken = ms(timer);
    // The gaps up to the opening's end, before this benchmark's own walk through every process
    // below (which would count as the main thread's work in the last gap).
    *gap = ticks.longestGap();
    *cpu = treeCpuMs() - cpuBefore;
    *own = processCpu().since(ownBefore).own * 1e3;
    *rows = s.browser->files().size();
    return opened == true ? taken : -1;
}

// Range 0: entries; range 1: TZ set.
void opening(benchmark::State &state)
{
    Server *s = server();
    if (!s) {
        state.SkipWithError("no fixture server");
        return;
    }
    setZoneVariable(state.range(1) != 0);
    const int count = int(state.range(0));
    const QString folder = s->folder(count);
    static int run = 0;
    for (auto _ : state) {
        double bare = 0;
        double open = 0;
        MainThreadTicks::Gap gap;
        double bareCpu = 0;
        double openCpu = 0;
        double openOwn = 0;
        qsizetype bytes = 0;
        qsizetype rows = 0;
        // Alternating, so that a busy moment of the machine does not always hit one of them.
        if (run++ % 2 == 0) {
            bare = bareBatch(*s, folder, count, &bytes, &bareCpu);
            open = browserOpen(*s, folder, &gap, &rows, &openCpu, &openOwn);
        } else {
            open = browserOpen(*s, folder, &gap, &rows, &openCpu, &openOwn);
            bare = bareBatch(*s, folder, count, &bytes, &bareCpu);
        }
        // Not paired: what the opening used to run on, and what it runs beside sftp.
        const double pty = bareBatchOnPty(*s, folder, count);
        const double shell = bareShell(*s, folder, Links / 2);
        if (bare < 0 || open < 0 || pty < 0 || shell < 0) {
            std::fprintf(stderr, "A run failed: bare %.1f, open %.1f, pty %.1f, shell %.1f\n", bare,
                         open, pty, shell);
            state.SkipWithError("a run failed");
            return;
        }
        state.SetIterationTime(open / 1e3);
        state.counters["open_ms"] = open;
        state.counters["bare_ms"] = bare;
        state.counters["pty_ms"] = pty;
        state.counters["shell_ms"] = shell;
        state.counters["ratio"] = open / bare;
        state.counters["open_cpu_ms"] = openCpu;
        state.counters["bare_cpu_ms"] = bareCpu;
        state.counters["cpu_ratio"] = bareCpu > 0 ? openCpu / bareCpu : 0;
        state.counters["open_own_cpu_ms"] = openOwn;
        MainThreadTicks::count(state, gap);
        state.counters["rows"] = double(rows);
        state.counters["sftp_bytes"] = double(bytes);
    }
}

// Searching on the fixture's sshd ----------------------------------------------------------

// A shell script run bare over the browser's master, as the connection runs one: its standard
// output, or none when it failed.
std::optional<QByteArray> bareScript(const Server &s, const QString &script, double *taken)
{
    QStringList arguments = s.throughMaster();
    arguments << QStringLiteral("-T") << QStringLiteral("--") << SFTP::destination(s.sshd.server())
              << QStringLiteral("sh");
    QElapsedTimer timer;
    timer.start();
    const ProcessRun run = ProcessRun::run(OpenSSH::ssh(), arguments,
                                           QByteArrayLiteral("{\n") + script.toUtf8() +
                                               QByteArrayLiteral("\n} </dev/null\nexit\n"),
                                           120000);
    *taken = ms(timer);
    if (run.exitCode != 0)
        return std::nullopt;
    return run.out;
}

// One find that lists every match with as few ls processes as its argument room allows: its
// time, or a negative number when it failed or listed another number of lines.
double bareFind(const Server &s)
{
    double taken = 0;
    const std::optional<QByteArray> out =
        bareScript(s,
                   QStringLiteral("cd -- ") + Shell::quoted(s.searchFolder()) +
                       QStringLiteral(" && LC_ALL=C TZ=UTC0 find . ! -path . -iname '*match*' "
                                      "-exec ls -ldn -- {} +"),
                   &taken);
    return out && out->count('\n') == SearchMatches ? taken : -1;
}

// The search's script where find has no -printf, read as the browser reads it.
double plainFindSearch(const Server &s)
{
    double taken = 0;
    const QString script =
        QStringLiteral("PATH=") + Shell::quoted(s.plainFind()) + QStringLiteral(":$PATH\n") +
        SFTP::searchScript(s.searchFolder(), QStringLiteral("*match*"), FileBrowser::SearchLimit);
    QElapsedTimer timer;
    timer.start();
    const std::optional<QByteArray> out = bareScript(s, script, &taken);
    if (!out)
        return -1;
    const qsizetype rows =
        SFTP::searchResults(RemoteText::decode(*out), QDateTime::currentDateTime()).size();
    taken = ms(timer);
    return rows == SearchMatches && out->startsWith(QByteArrayLiteral("ls")) ? taken : -1;
}

double browserSearch(Server &s, qsizetype *rows)
{
    QElapsedTimer timer;
    timer.start();
    const std::optional<QList<RemoteFile>> found =
        awaitTask(ServerSearch(*s.browser).search(QStringLiteral("MATCH")), 120000);
    const double taken = ms(timer);
    *rows = found ? found->size() : -1;
    return found && found->size() == SearchMatches ? taken : -1;
}

void searching(benchmark::State &state)
{
    Server *s = server();
    if (!s) {
        state.SkipWithError("no fixture server");
        return;
    }
    setZoneVariable(true);
    if (awaitTask(s->browser->open(s->searchFolder(), false, true), 120000) != true) {
        state.SkipWithError("the search folder did not open");
        return;
    }
    static int run = 0;
    for (auto _ : state) {
        double search = 0;
        double bare = 0;
        qsizetype rows = 0;
        if (run++ % 2 == 0) {
            bare = bareFind(*s);
            search = browserSearch(*s, &rows);
        } else {
            search = browserSearch(*s, &rows);
            bare = bareFind(*s);
        }
        const double plain = plainFindSearch(*s);
        if (bare < 0 || search < 0 || plain < 0) {
            state.SkipWithError("a run failed");
            return;
        }
        state.SetIterationTime(search / 1e3);
        state.counters["search_ms"] = search;
        state.counters["bare_ms"] = bare;
        state.counters["plain_find_ms"] = plain;
        state.counters["ratio"] = search / bare;
        state.counters["rows"] = double(rows);
    }
}

// The list's model over the browser -----------------------------------------------------------

// Range 0: 0 opens the folder of 10,000 entries, 1 renames one of its entries. The model is
// cut off from the browser while the browser lists, so that only its own work is timed.
void modelUpdate(benchmark::State &state)
{
    Server *s = server();
    if (!s) {
        state.SkipWithError("no fixture server");
        return;
    }
    setZoneVariable(true);
    const bool renaming = state.range(0) != 0;
    const QString folder = s->folder(ListedEntries);
    FileBrowser &browser = *s->browser;
    for (auto _ : state) {
        const QString before = renaming ? folder : s->searchFolder();
        if (browser.path() != before &&
            awaitTask(browser.open(before, false, true), 120000) != true) {
            state.SkipWithError("the first folder did not open");
            return;
        }
        FileListModel model(&browser);
        QObject::disconnect(&browser, nullptr, &model, nullptr);
        bool changed = false;
        if (renaming) {
            // Back and forth, so that every run finds the entry under its first name.
            const QString from = QStringLiteral("file-005000");
            const QString to = QStringLiteral("renamed-005000");
            const bool forth = model.indexOf(from).isValid();
            const RemoteFile file = model.file(model.indexOf(forth ? from : to));
            awaitTask(ServerChanges(browser).rename(file, forth ? to : from), 120000);
            changed = browser.items({forth ? to : from}).size() == 1;
        } else {
            changed = awaitTask(browser.open(folder, false, true), 120000) == true;
        }
        if (!changed) {
            state.SkipWithError("the browser did not list the change");
            return;
        }
        const ModelSignals counted(model);
        QElapsedTimer timer;
        timer.start();
        model.update();
        const double taken = ms(timer);
        state.SetIterationTime(taken / 1e3);
        state.counters["ms"] = taken;
        state.counters["rows"] = double(model.rowCount());
        state.counters["resets"] = counted.resets;
        state.counters["layouts"] = counted.layouts;
        state.counters["inserted"] = counted.inserted;
        state.counters["removed"] = counted.removed;
        state.counters["changed"] = counted.changed;
    }
}

// Starting a program ---------------------------------------------------------------------

const QString TrueProgram = QStringLiteral("/bin/true");

// One run through the program runner: its milliseconds, or a negative number when it failed;
// the calling thread's processor time in *cpu.
double runnerRun(double *cpu)
{
    const double cpuBefore = threadCpuMs();
    QElapsedTimer timer;
    timer.start();
    const ProgramRunner::Result result = awaitTask(ProgramRunner::run(TrueProgram, {}), 30000);
    const double taken = ms(timer);
    *cpu = threadCpuMs() - cpuBefore;
    return result.succeeded() ? taken : -1;
}

// The same through a QProcess as it comes.
double bareRun(double *cpu)
{
    const double cpuBefore = threadCpuMs();
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop,
                     [&loop](QProcess::ProcessError) { loop.quit(); });
    process.start(TrueProgram, {});
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    const double taken = ms(timer);
    *cpu = threadCpuMs() - cpuBefore;
    const bool ran = process.state() == QProcess::NotRunning &&
                     process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return ran ? taken : -1;
}

void childStart(benchmark::State &state)
{
    Server *s = server();
    if (!s) {
        state.SkipWithError("no fixture server");
        return;
    }
    const QString large = s->folder(LargeEntries);
    if (s->browser->path() != large &&
        awaitTask(s->browser->open(large, false, true), 120000) != true) {
        state.SkipWithError("the large folder did not open");
        return;
    }
    static int run = 0;
    for (auto _ : state) {
        double runner = 0;
        double bare = 0;
        double runnerCpu = 0;
        double bareCpu = 0;
        if (run++ % 2 == 0) {
            runner = runnerRun(&runnerCpu);
            bare = bareRun(&bareCpu);
        } else {
            bare = bareRun(&bareCpu);
            runner = runnerRun(&runnerCpu);
        }
        if (runner < 0 || bare < 0) {
            state.SkipWithError("a run failed");
            return;
        }
        state.SetIterationTime(runner / 1e3);
        state.counters["runner_ms"] = runner;
        state.counters["bare_ms"] = bare;
        state.counters["ratio"] = runner / bare;
        state.counters["runner_cpu_ms"] = runnerCpu;
        state.counters["bare_cpu_ms"] = bareCpu;
    }
}

double lowest(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

} // namespace

BENCHMARK(listing)
    ->Name("Listing10000")
    ->ArgName("tz")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(listings)
    ->Name("BatchListings")
    ->ArgNames({"tz", "entries"})
    ->Args({0, ListedEntries})
    ->Args({1, ListedEntries})
    ->Args({1, LargeEntries})
    ->Iterations(1)
    ->Repetitions(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(treeRows)
    ->Name("TreeRows")
    ->ArgNames({"tz", "filter", "entries"})
    ->Args({0, 0, ListedEntries})
    ->Args({0, 1, ListedEntries})
    ->Args({1, 0, ListedEntries})
    ->Args({1, 1, ListedEntries})
    ->Args({1, 0, LargeEntries})
    ->Args({1, 1, LargeEntries})
    ->Iterations(1)
    ->Repetitions(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(opening)
    ->Name("Open")
    ->ArgNames({"entries", "tz"})
    ->Args({ListedEntries, 0})
    ->Args({ListedEntries, 1})
    ->Args({LargeEntries, 0})
    ->Args({LargeEntries, 1})
    ->Iterations(1)
    ->Repetitions(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(childStart)
    ->Name("ChildStart")
    ->Iterations(1)
    ->Repetitions(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(searching)->Name("Search")->Iterations(1)->Repetitions(8)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(modelUpdate)
    ->Name("Model")
    ->ArgName("rename")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const bool zoneWasSet = qEnvironmentVariableIsSet("TZ");
    initializeBenchmarks(argc, argv);
    BenchSummary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);

    const auto figure = [&summary](const std::string &name, const std::string &counter) {
        const std::vector<double> values = summary.values(name, counter);
        return std::pair<double, double>(lowest(values), median(values));
    };
    std::printf("\nTZ was %s when the program started. Each figure: best / median of the runs.\n",
                zoneWasSet ? "set" : "unset");
    for (const int tz : {0, 1}) {
        const std::string zone = tz ? "TZ=:/etc/localtime" : "TZ unset";
        const std::string arg = "tz:" + std::to_string(tz);
        const auto [parse, parseMedian] = figure("Listing10000/" + arg, "ms");
        const std::string count = "/entries:" + std::to_string(ListedEntries);
        const auto [batch, batchMedian] = figure("BatchListings/" + arg + count, "ms");
        const auto [plain, plainMedian] = figure("TreeRows/" + arg + "/filter:0" + count, "ms");
        const auto [filtered, filteredMedian] =
            figure("TreeRows/" + arg + "/filter:1" + count, "ms");
        std::printf("%s: SFTP::listing of %d lines %.2f / %.2f ms; SFTP::listings of the "
                    "batch %.2f / %.2f ms; FileTree::rows folders first %.2f / %.2f ms, "
                    "filtered %.2f / %.2f ms (goal: at most 10 ms each)\n",
                    zone.c_str(), ListedEntries, parse, parseMedian, batch, batchMedian, plain,
                    plainMedian, filtered, filteredMedian);
    }
    {
        const std::string count = "/entries:" + std::to_string(LargeEntries);
        const auto [batch, batchMedian] = figure("BatchListings/tz:1" + count, "ms");
        const auto [plain, plainMedian] = figure("TreeRows/tz:1/filter:0" + count, "ms");
        const auto [filtered, filteredMedian] = figure("TreeRows/tz:1/filter:1" + count, "ms");
        std::printf("TZ=:/etc/localtime, %d entries: SFTP::listings of the batch %.2f / %.2f ms; "
                    "FileTree::rows folders first %.2f / %.2f ms, filtered %.2f / %.2f ms (on "
                    "the main thread each is time the window does not answer)\n",
                    LargeEntries, batch, batchMedian, plain, plainMedian, filtered, filteredMedian);
    }
    for (const int entries : {ListedEntries, LargeEntries}) {
        for (const int tz : {0, 1}) {
            const std::string name =
                "Open/entries:" + std::to_string(entries) + "/tz:" + std::to_string(tz);
            if (summary.values(name, "open_ms").empty())
                continue;
            const auto [open, openMedian] = figure(name, "open_ms");
            const auto [bare, bareMedian] = figure(name, "bare_ms");
            const auto [pty, ptyMedian] = figure(name, "pty_ms");
            const auto [shell, shellMedian] = figure(name, "shell_ms");
            const auto [ratio, ratioMedian] = figure(name, "ratio");
            const auto [gap, gapMedian] = figure(name, "gap_ms");
            const auto [openCpu, openCpuMedian] = figure(name, "open_cpu_ms");
            const auto [bareCpu, bareCpuMedian] = figure(name, "bare_cpu_ms");
            const auto [cpuRatio, cpuRatioMedian] = figure(name, "cpu_ratio");
            const auto [own, ownMedian] = figure(name, "open_own_cpu_ms");
            std::printf(
                "%s, %d entries with %d links: FileBrowser::open %.1f / %.1f ms; bare sftp "
                "batch into a file %.1f / %.1f ms; open / bare, paired, %.2f / %.2f, highest "
                "%.2f (goal: at most 1.10 at the median); processor time of client and server, "
                "open %.0f / %.0f ms, bare %.0f / %.0f ms, open / bare %.2f / %.2f, highest "
                "%.2f, of which this process's own (all its threads) %.0f / %.0f ms; not paired: "
                "the "
                "bare batch on a pty %.1f / %.1f ms, the bare names shell %.1f / %.1f ms; longest "
                "gap between 16 ms ticks %.1f / %.1f ms, worst %.1f ms "
                "(%s; goal: the main thread busy at most 16 ms, a gap of at most 32 ms)\n",
                tz ? "TZ=:/etc/localtime" : "TZ unset", entries, Links, open, openMedian, bare,
                bareMedian, ratio, ratioMedian, summary.best(name, "ratio"), openCpu, openCpuMedian,
                bareCpu, bareCpuMedian, cpuRatio, cpuRatioMedian, summary.best(name, "cpu_ratio"),
                own, ownMedian, pty, ptyMedian, shell, shellMedian, gap, gapMedian,
                summary.best(name, "gap_ms"), summary.gapParts(name).c_str());
        }
    }
    // A benchmark without arguments is known by its name and "/".
    if (const std::string name = "ChildStart/"; !summary.values(name, "runner_ms").empty()) {
        const auto [runner, runnerMedian] = figure(name, "runner_ms");
        const auto [bare, bareMedian] = figure(name, "bare_ms");
        const auto [ratio, ratioMedian] = figure(name, "ratio");
        const auto [runnerCpu, runnerCpuMedian] = figure(name, "runner_cpu_ms");
        const auto [bareCpu, bareCpuMedian] = figure(name, "bare_cpu_ms");
        std::printf("Starting /bin/true with %d rows held: ProgramRunner::run %.2f / %.2f ms; bare "
                    "QProcess %.2f / %.2f ms; runner / bare, paired, %.2f / %.2f; processor time "
                    "of the starting thread, runner %.2f / %.2f ms, bare %.2f / %.2f ms\n",
                    LargeEntries, runner, runnerMedian, bare, bareMedian, ratio, ratioMedian,
                    runnerCpu, runnerCpuMedian, bareCpu, bareCpuMedian);
    }
    if (const std::string name = "Search/"; !summary.values(name, "search_ms").empty()) {
        const auto [search, searchMedian] = figure(name, "search_ms");
        const auto [bare, bareMedian] = figure(name, "bare_ms");
        const auto [plain, plainMedian] = figure(name, "plain_find_ms");
        const auto [ratio, ratioMedian] = figure(name, "ratio");
        std::printf("%d search results: FileBrowser::search %.1f / %.1f ms; bare find -exec "
                    "ls -ldn -- {} + %.1f / %.1f ms; search / bare %.2f / %.2f (goal: at most "
                    "1.50); the search's script where find has no -printf, parsed, %.1f / %.1f "
                    "ms\n",
                    SearchMatches, search, searchMedian, bare, bareMedian, ratio, ratioMedian,
                    plain, plainMedian);
    }
    for (const int renaming : {0, 1}) {
        const std::string name = "Model/rename:" + std::to_string(renaming);
        if (summary.values(name, "ms").empty())
            continue;
        const auto [taken, takenMedian] = figure(name, "ms");
        std::printf("The list's model, %s: %.2f / %.2f ms for %.0f rows; signals, the most in a "
                    "run: %.0f reset(s), "
                    "%.0f layout change(s), %.0f row(s) inserted, %.0f removed, %.0f changed\n",
                    renaming ? "one entry of 10,000 renamed" : "a folder of 10,000 entries opened",
                    taken, takenMedian, summary.best(name, "rows"), summary.best(name, "resets"),
                    summary.best(name, "layouts"), summary.best(name, "inserted"),
                    summary.best(name, "removed"), summary.best(name, "changed"));
    }
    if (made) {
        awaitTask(made->browser->close());
        made.reset();
    }
    benchmark::Shutdown();
    return 0;
}
