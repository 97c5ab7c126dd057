#include "terminal/SessionLogs.h"

#include "model/Host.h"
#include "platform/Logging.h"
#include "platform/SerialQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSemaphore>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The chunks of a folder in numeric order (log-2 before log-10).
std::optional<QStringList> chunks(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return std::nullopt;
    QList<QPair<qint64, QString>> numbered;
    static const QRegularExpression chunkName(
        QRegularExpression::anchoredPattern(QStringLiteral("log-([+-]?[0-9]+)")));
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = chunkName.match(name);
        bool ok = false;
        const qint64 number = match.hasMatch() ? match.captured(1).toLongLong(&ok) : 0;
        if (ok)
            numbered.append({number, name});
    }
    std::sort(numbered.begin(), numbered.end());
    QStringList names;
    for (const auto &entry : numbered)
        names << dir.filePath(entry.second);
    return names;
}

// Whether anything at all has this name: a link counts even when it leads nowhere, since
// QFileInfo::exists() follows it and a join would never write through it.
bool taken(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

} // namespace

QString SessionLogs::folderName(const Host &host, const QDateTime &start)
{
    const QString server = host.name.isEmpty() ? host.address : host.name;
    const QString stamp = QLocale::c().toString(start, QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    QString name = server + QLatin1Char(' ') + stamp;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    // A file name ends at NUL: the rest of the server's name would be cut off silently.
    name.remove(QChar(0));
    return name;
}

std::optional<QString> SessionLogs::newLogFolder(const QString &directory, const QString &name)
{
    QDir().mkpath(directory);
    const QDir dir(directory);
    for (int i = 1; i <= 1000; ++i) {
        const QString candidate = i == 1 ? name : name + QStringLiteral(" %1").arg(i);
        const QString path = dir.filePath(candidate);
        if (taken(path + QStringLiteral(".log")))
            continue;
        // Logs hold everything the server sent, passwords typed at echoing prompts
        // included: only the user may read them.
        if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0)
            return path;
        if (errno == EEXIST)
            continue;
        qCWarning(lcTerminal) << "No session log: can't make" << path << strerror(errno);
        return std::nullopt;
    }
    return std::nullopt;
}

SessionLogs::JoinResult SessionLogs::joinLog(const QString &folder)
{
    const QString output = folder + QStringLiteral(".log");
    const QFileInfo existing(output);
    if (existing.exists() || existing.isSymLink()) {
        // An empty log holds nothing worth keeping: it does not block the join.
        if (!existing.isFile() || existing.isSymLink() || existing.size() != 0)
            return JoinResult::Skipped;
        QFile::remove(output);
    }
    const auto names = chunks(folder);
    if (!names)
        return JoinResult::Skipped;
    if (names->isEmpty()) {
        QDir(folder).removeRecursively();
        return JoinResult::Empty;
    }

    // The chunks go to a side file first, which takes the log's name only when complete:
    // a join cut short (the application quit mid-way) never leaves a partial log behind.
    const QString part = output + QStringLiteral(".part");
    QFile::remove(part);
    QFile log(part);
    if (!log.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFile::ReadOwner | QFile::WriteOwner)) {
        qCWarning(lcTerminal) << "Can't write the session log" << part << log.errorString();
        return JoinResult::Failed;
    }
    for (const QString &name : *names) {
        QFile chunk(name);
        const bool read = chunk.open(QIODevice::ReadOnly);
        const QByteArray bytes = read ? chunk.readAll() : QByteArray();
        if (!read || chunk.error() != QFile::NoError || log.write(bytes) != bytes.size()) {
            qCWarning(lcTerminal) << "Session log join failed at" << name << "; chunks kept";
            log.close();
            log.remove();
            return JoinResult::Failed;
        }
    }
    const bool written = log.flush();
    log.close();
    // link() never replaces: a log that appeared meanwhile stays as it is. File systems
    // without hard links get a copy, which QFile::copy also refuses to put over a file.
    bool placed = false;
    if (written) {
        placed =
            ::link(QFile::encodeName(part).constData(), QFile::encodeName(output).constData()) == 0;
        if (!placed && errno == EEXIST) {
            QFile::remove(part);
            return JoinResult::Skipped;
        }
        if (!placed && (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP))
            placed = QFile::copy(part, output);
    }
    if (!placed) {
        QFile::remove(part);
        return JoinResult::Failed;
    }
    QFile::remove(part);
    QDir(folder).removeRecursively();
    return JoinResult::Joined;
}

SerialQueue &SessionLogs::joins()
{
    static SerialQueue *queue = new SerialQueue(QStringLiteral("app.quillmere.log-joins"));
    return *queue;
}

int SessionLogs::lockFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/.lock"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void SessionLogs::unlockFolder(int lock)
{
    if (lock >= 0)
        ::close(lock); // closing releases the lock
}

namespace {
// Whether a running session (of this or another instance) still writes into folder.
bool inUse(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/.lock"));
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}
} // namespace

void SessionLogs::queueJoin(const QString &folder)
{
    joins().submit([folder] { joinLog(folder); });
}

void SessionLogs::retryLeftovers(const QString &directory)
{
    // The scan reads the disk (perhaps a network share): it runs on the joins' queue, and
    // joins what it finds right there. A session locks its folder before its first chunk,
    // so one started meanwhile is left alone.
    joins().submit([directory] {
        // Only folders this application made: its name pattern, and nothing inside but files.
        static const QRegularExpression sessionFolder(
            QRegularExpression::anchoredPattern(QStringLiteral(
                ".+ [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}\\.[0-9]{2}\\.[0-9]{2}( [0-9]+)?")));
        const QDir dir(directory);
        for (const QString &name :
             dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
            if (!sessionFolder.match(name).hasMatch())
                continue;
            const QString folder = dir.filePath(name);
            if (!QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
                continue;
            const auto found = chunks(folder);
            if (found && !found->isEmpty() && !inUse(folder))
                joinLog(folder);
        }
    });
}

bool SessionLogs::waitForJoins(int timeoutMs)
{
    auto done = std::make_shared<QSemaphore>();
    joins().submit([done] { done->release(); });
    return done->tryAcquire(1, timeoutMs);
}
