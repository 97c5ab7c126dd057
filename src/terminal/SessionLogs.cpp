#include "terminal/SessionLogs.h"

#include "model/Host.h"
#include "platform/Logging.h"
#include "platform/SerialQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSemaphore>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace {

// The chunks of a folder in numeric order (log-2 before log-10).
std::optional<QStringList> chunks(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return std::nullopt;
    QList<QPair<qint64, QString>> numbered;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(QLatin1String("log-")))
            continue;
        bool ok = false;
        const qint64 number = name.mid(4).toLongLong(&ok);
        const QString digits = name.mid(4);
        if (ok && !digits.isEmpty() && !digits.contains(QLatin1Char(' ')))
            numbered.append({number, name});
    }
    std::sort(numbered.begin(), numbered.end());
    QStringList names;
    for (const auto &entry : numbered)
        names << dir.filePath(entry.second);
    return names;
}

} // namespace

QString SessionLogs::folderName(const Host &host, const QDateTime &start)
{
    const QString server = host.name.isEmpty() ? host.address : host.name;
    const QString stamp = QLocale::c().toString(start, QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    QString name = server + QLatin1Char(' ') + stamp;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    return name;
}

std::optional<QString> SessionLogs::newLogFolder(const QString &directory, const QString &name)
{
    QDir().mkpath(directory);
    const QDir dir(directory);
    for (int i = 1; i <= 1000; ++i) {
        const QString candidate = i == 1 ? name : name + QStringLiteral(" %1").arg(i);
        const QString path = dir.filePath(candidate);
        if (QFileInfo::exists(path + QStringLiteral(".log")))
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
        // An empty file is what an interrupted join leaves; it holds nothing to keep.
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

    QFile log(output);
    if (!log.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        qCWarning(lcTerminal) << "Can't write the session log" << output << log.errorString();
        return JoinResult::Failed;
    }
    log.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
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
    if (!log.flush()) {
        log.close();
        log.remove();
        return JoinResult::Failed;
    }
    log.close();
    QDir(folder).removeRecursively();
    return JoinResult::Joined;
}

SerialQueue &SessionLogs::joins()
{
    static SerialQueue *queue = new SerialQueue(QStringLiteral("app.quillmere.log-joins"));
    return *queue;
}

void SessionLogs::queueJoin(const QString &folder)
{
    joins().submit([folder] { joinLog(folder); });
}

void SessionLogs::retryLeftovers(const QString &directory)
{
    const QDir dir(directory);
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = dir.filePath(name);
        const auto found = chunks(folder);
        if (found && !found->isEmpty())
            queueJoin(folder);
    }
}

bool SessionLogs::waitForJoins(int timeoutMs)
{
    auto done = std::make_shared<QSemaphore>();
    joins().submit([done] { done->release(); });
    return done->tryAcquire(1, timeoutMs);
}
