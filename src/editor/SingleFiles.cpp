#include "editor/SingleFiles.h"

#include "platform/Cancellation.h"
#include "platform/MainThread.h"
#include "platform/RuntimeDir.h"
#include "remote/LocalPaths.h"
#include "remote/ReadingPool.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteOperations.h"
#include "remote/SFTPBatch.h"
#include "remote/SFTPText.h"
#include "remote/ServerSession.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// How often a fetch looks at what arrived, to stop one that grows past its limit.
constexpr int SizeWatchMs = 50;

QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// A folder of its own for one call in the application's private temporary folder, made on
// construction (only its owner may enter it) and removed with everything in it when the call
// ends, however it ends.
class LocalFolder {
public:
    LocalFolder()
    {
        const RuntimeDir::Result temporary = RuntimeDir::temporaryFolder();
        if (temporary.path.isEmpty())
            throw RemoteFailure(temporary.error);
        const QString path = temporary.path + QStringLiteral("/Quillmere-") +
                             QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        if (const std::optional<QString> error = LocalPaths::makePrivateFolder(path))
            throw RemoteFailure(*error);
        m_path = path;
    }
    ~LocalFolder() { LocalPaths::removeAll(m_path); }
    LocalFolder(const LocalFolder &) = delete;
    LocalFolder &operator=(const LocalFolder &) = delete;

    // The one file, made empty and readable by its owner alone: sftp writes into the file
    // that is there and keeps its mode.
    QString file() const
    {
        const QString path = m_path + QStringLiteral("/file");
        QFile made(path);
        if (!made.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            !made.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
            throw RemoteFailure(made.errorString());
        return path;
    }

private:
    QString m_path;
};

QByteArray readLocal(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw RemoteFailure(file.errorString());
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw RemoteFailure(file.errorString());
    return data;
}

// A local file's bytes, or why they could not be read.
struct ReadLocal {
    QByteArray data;
    std::optional<QString> failure;
};

void writeLocal(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size() ||
        !file.flush())
        throw RemoteFailure(file.errorString());
}

} // namespace

SingleFiles::SingleFiles(ServerSession &session, QObject *parent)
    : FileEditing(parent), m_session(session)
{
}

std::optional<QString> SingleFiles::editableText(const QByteArray &data)
{
    if (data.contains('\0'))
        return std::nullopt;
    // A byte that is not UTF-8 makes the decoder report an error. A byte order mark stays in
    // the text, so that the text written back is the same file.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> SingleFiles::notRegular(const RemoteFile &file, const QString &name)
{
    if (file.kind == RemoteFile::Kind::Link || file.isRegularFile())
        return std::nullopt;
    return tr("“%1” isn't a regular file.").arg(name);
}

QCoro::Task<std::optional<QString>> SingleFiles::checkedRegular(QString path, QString name)
{
    QM_ASSERT_MAIN_THREAD();
    const std::optional<RemoteFile> found = co_await m_guard(m_session.rowAt(path));
    if (!found)
        co_return std::nullopt;
    co_return notRegular(*found, name);
}

QCoro::Task<QByteArray> SingleFiles::contents(QString path, qint64 limit,
                                              const Cancellation *cancellation)
{
    QM_ASSERT_MAIN_THREAD();
    if (cancellation)
        cancellation->throwIfCancelled();
    co_await m_guard(m_session.ensureConnected());
    const LocalFolder folder;
    const QString local = folder.file();
    SFTPBatch fetch;
    if (const std::optional<QString> refused = fetch.get(path, local).refusal())
        throw RemoteFailure(*refused);

    // The size was checked against the listing, but the file may have grown since, and may
    // still grow while it arrives: sftp is stopped once more than the limit has arrived.
    Cancellation stop;
    if (cancellation)
        connect(cancellation, &Cancellation::cancelled, &stop, &Cancellation::cancel);
    bool over = false;
    QTimer watch;
    watch.setInterval(SizeWatchMs);
    connect(&watch, &QTimer::timeout, &stop, [&] {
        if (QFileInfo(local).size() > limit) {
            over = true;
            stop.cancel();
        }
    });
    watch.start();
    const QString name = lastComponent(path);
    const auto tooBig = [&] {
        return TooBig(tr("“%1” is bigger than %2 bytes.").arg(name, QLocale().toString(limit)),
                      limit);
    };
    // In a variable: g++ 12 may destroy a temporary of an awaited expression twice.
    const ServerSession::ProgressCallback unreported;
    try {
        co_await m_guard(m_session.run(fetch, std::nullopt, unreported, &stop));
    } catch (const Cancelled &) {
        if (over)
            throw tooBig();
        throw;
    }
    watch.stop();
    if (QFileInfo(local).size() > limit)
        throw tooBig();
    // Reading a few megabytes into new memory would hold the window: on the reading pool,
    // its failure handed back as a message.
    QFuture<ReadLocal> reading = QtConcurrent::run(&readingPool(), [local] {
        ReadLocal read;
        try {
            read.data = readLocal(local);
        } catch (const RemoteFailure &failure) {
            read.failure = failure.message();
        }
        return read;
    });
    ReadLocal read = co_await m_guard.awaited<ReadLocal>(std::move(reading));
    if (read.failure)
        throw RemoteFailure(*read.failure);
    co_return std::move(read.data);
}

QCoro::Task<QString> SingleFiles::readText(QString path, qint64 limit)
{
    QM_ASSERT_MAIN_THREAD();
    const QByteArray data = co_await contents(std::move(path), limit);
    // Checking and decoding a file of a few megabytes would hold the window: on the reading
    // pool.
    QFuture<std::optional<QString>> decoding =
        QtConcurrent::run(&readingPool(), [data] { return editableText(data); });
    std::optional<QString> text =
        co_await m_guard.awaited<std::optional<QString>>(std::move(decoding));
    if (!text)
        throw RemoteFailure(tr("This isn't a text file Quillmere can edit (UTF-8)."));
    co_return std::move(*text);
}

QCoro::Task<void> SingleFiles::put(QString local, QString path, RemoteFile like)
{
    QM_ASSERT_MAIN_THREAD();
    if (!SFTPBatch::carries(local) || !SFTPBatch::carries(path))
        throw RemoteFailure(SFTP::lineBreakRefusal());
    // A put would write into a device, a pipe or a socket, and a folder is no file.
    if (const std::optional<QString> refused = notRegular(like, lastComponent(path)))
        throw RemoteFailure(*refused);
    co_await m_guard(
        m_session.operations().putBack(std::move(local), std::move(path), std::move(like)));
}

QCoro::Task<void> SingleFiles::writeText(QString text, QString path, RemoteFile like)
{
    QM_ASSERT_MAIN_THREAD();
    co_await m_guard(m_session.ensureConnected());
    if (!SFTPBatch::carries(path))
        throw RemoteFailure(SFTP::lineBreakRefusal());
    const LocalFolder folder;
    const QString local = folder.file();
    // Encoding and writing a few megabytes would hold the window: on the reading pool, its
    // failure handed back as a message.
    QFuture<std::optional<QString>> writing =
        QtConcurrent::run(&readingPool(), [local, text]() -> std::optional<QString> {
            try {
                writeLocal(local, text.toUtf8());
            } catch (const RemoteFailure &failure) {
                return failure.message();
            }
            return std::nullopt;
        });
    const std::optional<QString> failed =
        co_await m_guard.awaited<std::optional<QString>>(std::move(writing));
    if (failed)
        throw RemoteFailure(*failed);
    co_await put(local, std::move(path), std::move(like));
}
