#pragma once

#include "platform/AwaitGuard.h"
#include "remote/RemoteFile.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <optional>

class FileEdits;

namespace QCoro {
template <typename T> class Task;
}

// The watcher of one server file being edited in another application: it looks at the local
// copy on every tick of its timer, and once a changed copy has stayed the same for one more
// tick, sends it back through its editing's saveEdit(). At most one send at a time; a change
// made during a send goes after it. The editing is held weakly. Main thread only.
class ExternalEdit : public QObject {
    Q_OBJECT
public:
    // What the tick compares: the copy's modification time (nanoseconds) and size. Both are
    // absent when the path holds no regular file (deleted, moved away, replaced by a link or
    // anything else): such a copy is never sent.
    struct Stamp {
        std::optional<qint64> date;
        std::optional<qint64> size;
        friend bool operator==(const Stamp &, const Stamp &) = default;
    };

    // The look at the copy, once a second.
    static constexpr int IntervalMs = 1000;

    // Starts watching the local copy downloaded from remotePath; server is the digest of the
    // copy as it arrived (its SHA-256), which is the server's content as far as we know.
    ExternalEdit(const QString &remotePath, const QString &local, const RemoteFile &file,
                 FileEdits *edits, const QByteArray &server, int intervalMs = IntervalMs,
                 QObject *parent = nullptr);
    ~ExternalEdit() override;

    QString remotePath() const { return m_remotePath; }
    QString local() const { return m_local; }
    const RemoteFile &file() const { return m_file; }
    QByteArray server() const { return m_server; }
    // After a put: the digest of exactly what was put.
    void setServer(const QByteArray &digest) { m_server = digest; }
    bool sending() const { return m_sending; }
    bool watching() const { return m_timer.isActive(); }

    // Opens the copy as a document in the application named by its desktop entry; with none,
    // in the desktop's handler for its type, else in plain text's default application. None
    // when it was handed over; else why not, as a sentence to show.
    std::optional<QString> open(const std::optional<QString> &app) const;

    // Stops the timer for good; true when the copy holds changes not sent (a copy whose send
    // failed counts as unsent). False while a send runs or when the copy is missing.
    bool stopUnsent();
    // After stopUnsent(), once no send runs: the copy holds changes not sent.
    bool unsent() const;

    // The stamp of a local path, read with lstat() each time (editors that save by renaming
    // a new file over the copy are seen).
    static Stamp stamp(const QString &path);

Q_SIGNALS:
    // A send ended, whatever its outcome.
    void sendEnded();

private:
    void check();
    QCoro::Task<void> send(Stamp settled);

    QString m_remotePath;
    QString m_local;
    RemoteFile m_file;
    QByteArray m_server;
    QPointer<FileEdits> m_edits;
    Stamp m_sent;
    std::optional<Stamp> m_seen;
    std::optional<Stamp> m_failed;
    bool m_sending = false;
    // A child of the watcher, so that its looks can be counted from outside.
    QTimer m_timer{this};
    // Last: goes first.
    AwaitGuard m_guard;
};
