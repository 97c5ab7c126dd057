#include "terminal/SessionLogWriter.h"

#include "platform/Logging.h"
#include "platform/MainThread.h"
#include "platform/SerialQueue.h"
#include "terminal/SessionLogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cerrno>

// One folder's writing. The jobs on the queue and the main thread each keep to their own
// fields; the folder is set before the first job is queued.
struct SessionLogWriter::Log {
    QString folder;
    // The queue's.
    int lock = -1;
    bool stopped = false;
    // The main thread's: the writer while this is its folder.
    SessionLogWriter *owner = nullptr;
};

SessionLogWriter::SessionLogWriter(QObject *parent) : QObject(parent) {}

SessionLogWriter::~SessionLogWriter()
{
    finish();
}

void SessionLogWriter::setFolder(const std::optional<QString> &folder)
{
    QM_ASSERT_MAIN_THREAD();
    finish();
    if (!folder)
        return;
    m_log = std::make_shared<Log>();
    m_log->folder = *folder;
    m_log->owner = this;
    m_next = 0;
    // Locked before the first chunk: a scan for leftovers (retryLeftovers) leaves it alone.
    SessionLogs::joins().submit(
        [log = m_log] { log->lock = SessionLogs::lockFolder(log->folder); });
}

std::optional<QString> SessionLogWriter::folder() const
{
    return m_log ? std::optional<QString>(m_log->folder) : std::nullopt;
}

void SessionLogWriter::write(const QByteArray &bytes)
{
    if (!m_log)
        return;
    SessionLogs::joins().submit([log = m_log, number = m_next++, bytes] {
        if (log->stopped)
            return;
        QFile chunk(QDir(log->folder).filePath(QStringLiteral("log-%1").arg(number)));
        QString error;
        if (!chunk.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                        QFile::ReadOwner | QFile::WriteOwner)) {
            error = chunk.errorString();
        } else if (chunk.write(bytes) != bytes.size() || !chunk.flush()) {
            // Written only once flushed: a small write waits in QFile's buffer, and a full
            // disk shows only when it goes out. QFile may report that failure as an unknown
            // error; the system's reason ("No space left on device") is what helps.
            error = qt_error_string(errno);
        } else {
            return;
        }
        // One message, then the session goes on without a log.
        qCWarning(lcTerminal) << "Session log stopped: can't write" << chunk.fileName() << error;
        log->stopped = true;
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return; // quitting: nobody left to tell
        QMetaObject::invokeMethod(
            app,
            [log, error] {
                if (SessionLogWriter *owner = log->owner) {
                    owner->finish();
                    Q_EMIT owner->failed(error);
                }
            },
            Qt::QueuedConnection);
    });
}

void SessionLogWriter::finish()
{
    if (!m_log)
        return;
    m_log->owner = nullptr;
    SessionLogs::joins().submit([log = std::move(m_log)] {
        SessionLogs::unlockFolder(log->lock);
        log->lock = -1;
    });
    m_log.reset();
}
