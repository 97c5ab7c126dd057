#include "platform/SettingsWriter.h"

#include "platform/Logging.h"
#include "platform/SerialQueue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QCoroFuture>
#include <QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

struct SettingsWriter::Batch {
    QList<Change> changes;
    // Set on the writer's thread once the changes are in the QSettings.
    std::atomic_bool applied = false;
};

// The writer's side: touched only by the writer's thread while it runs, and by the destructor
// once it has stopped.
struct SettingsWriter::File {
    std::unique_ptr<QSettings> settings;
    bool prepared = false;
    bool changed = false;

    // Applies the changes and writes the file. False when it could not be written.
    bool write(Batch &batch)
    {
        for (const Change &change : std::as_const(batch.changes)) {
            if (change.value)
                settings->setValue(change.key, *change.value);
            else
                settings->remove(change.key);
        }
        batch.applied = true;
        // QSettings would also write at the next turn of this thread's event loop, on its own:
        // before the file is made private, and again after a write that failed. Only the
        // write below is made.
        QCoreApplication::removePostedEvents(settings.get(), QEvent::UpdateRequest);
        changed = changed || !batch.changes.isEmpty();
        if (changed)
            preparePrivateFile();
        settings->sync();
        // QSettings keeps the error once it had one, and keeps the changes it could not write
        // to try them again with the next write.
        return settings->status() != QSettings::AccessError;
    }

    // The file holds servers, startup commands and password references: before the first
    // write, makes the missing folders 0700 and the file 0600. QSettings then rewrites the
    // file through a temporary file that takes the existing file's mode.
    void preparePrivateFile()
    {
        // Until the file is there: the next write tries again, so that a file made once the way
        // is free is private too.
        if (prepared)
            return;
        const QString path = QFileInfo(settings->fileName()).absoluteFilePath();
        // Only the folders made here get the mode; one that exists (~/.config) is left as it is.
        QStringList missing;
        for (QString folder = QFileInfo(path).path(); !QFileInfo::exists(folder);) {
            missing.prepend(folder);
            const QString parent = QFileInfo(folder).path();
            if (parent == folder)
                break;
            folder = parent;
        }
        for (const QString &folder : std::as_const(missing)) {
            const QByteArray native = QFile::encodeName(folder);
            if (::mkdir(native.constData(), 0700) == 0) {
                ::chmod(native.constData(), 0700); // whatever the umask took away
            } else if (errno != EEXIST) {
                qCWarning(lcApp) << "Could not make the settings folder" << folder
                                 << ::strerror(errno);
                return;
            }
        }
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            ::close(fd);
        } else if (errno != EEXIST) {
            return;
        }
        prepared = true;
    }
};

SettingsWriter::SettingsWriter(std::unique_ptr<QSettings> settings, QObject *parent)
    : QObject(parent), m_file(std::make_unique<File>()),
      m_queue(std::make_unique<SerialQueue>(QStringLiteral("app.quillmere.settings")))
{
    m_file->settings = std::move(settings);
    // Its own writes after a change are then handled on the writer's thread too.
    m_queue->adopt(m_file->settings.get());
}

SettingsWriter::~SettingsWriter()
{
    // Finishes the writes handed over. At the application's end the thread may have stopped
    // already, before it got to the last ones: those are written here, with the changes not
    // handed over yet, now that nothing else touches the file.
    m_queue.reset();
    Batch rest;
    rest.changes = unwritten();
    m_file->write(rest);
}

void SettingsWriter::set(const QString &key, const QVariant &value)
{
    changed({key, value});
}

void SettingsWriter::remove(const QString &key)
{
    changed({key, std::nullopt});
}

void SettingsWriter::changed(Change change)
{
    m_pending.append(std::move(change));
    // While a write runs, the changes wait for its end and go together.
    if (m_writing || std::exchange(m_writeQueued, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_writeQueued = false;
        startWriting();
    });
}

bool SettingsWriter::writeNow()
{
    // The application's end stopped the thread: nothing else touches the file any more, and
    // the writes go on here.
    if (!QCoreApplication::instance() && m_queue) {
        m_queue.reset();
        m_pending = unwritten();
    }
    // After every write handed over before: the queue runs them in order.
    const bool ok = handOver().result();
    forgetWritten();
    return ok;
}

void SettingsWriter::startWriting()
{
    if (m_writing || m_pending.isEmpty())
        return;
    m_writing = true;
    writeInTurn();
}

QCoro::Task<void> SettingsWriter::writeInTurn()
{
    while (!m_pending.isEmpty()) {
        QFuture<bool> writing = handOver();
        bool ok = false;
        try {
            ok = co_await m_guard.awaited<bool>(std::move(writing));
        } catch (const AwaitGuard::Gone &) {
            co_return;
        }
        forgetWritten();
        const QPointer<SettingsWriter> self(this);
        Q_EMIT written(ok);
        if (!self)
            co_return;
    }
    m_writing = false;
    Q_EMIT flushed();
}

QFuture<bool> SettingsWriter::handOver()
{
    auto batch = std::make_shared<Batch>();
    batch->changes = std::exchange(m_pending, {});
    if (!m_queue)
        return QtFuture::makeReadyFuture(m_file->write(*batch));
    m_handed.append(batch);
    return m_queue->submit([file = m_file.get(), batch] { return file->write(*batch); });
}

QList<SettingsWriter::Change> SettingsWriter::unwritten()
{
    QList<Change> changes;
    for (const std::shared_ptr<Batch> &batch : std::as_const(m_handed)) {
        if (!batch->applied)
            changes.append(batch->changes);
    }
    m_handed.clear();
    changes.append(std::exchange(m_pending, {}));
    return changes;
}

void SettingsWriter::forgetWritten()
{
    while (!m_handed.isEmpty() && m_handed.first()->applied)
        m_handed.removeFirst();
}
