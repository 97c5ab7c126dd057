#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QByteArray;

// Writes a session's raw output into its log folder as numbered chunk files ("log-0",
// "log-1", ..., mode 0600, never over a file that is there), off the main thread: the folder's
// lock, every chunk and the release of the lock run on the log-joins queue
// (SessionLogs::joins()) in the order they were asked for, so a join queued after them finds
// every chunk on disk and the folder free. A chunk that cannot be written stops the writing
// of that folder, with one failed() on the main thread. Main thread only.
class SessionLogWriter : public QObject {
    Q_OBJECT
public:
    explicit SessionLogWriter(QObject *parent = nullptr);
    // Lets go of the folder once the chunks already queued are written.
    ~SessionLogWriter() override;

    // Writes into folder from now on, from "log-0" (none: stops). The last folder is let go
    // once its queued chunks are written.
    void setFolder(const std::optional<QString> &folder);
    std::optional<QString> folder() const;
    // Queues bytes as the next chunk; nothing without a folder.
    void write(const QByteArray &bytes);

Q_SIGNALS:
    // A chunk could not be written: the writer has stopped (folder() is none).
    void failed(const QString &error);

private:
    struct Log;
    void finish();

    std::shared_ptr<Log> m_log;
    quint64 m_next = 0;
};
