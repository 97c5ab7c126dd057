#pragma once

#include "remote/RemoteFailure.h"
#include "remote/RemoteFile.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class Cancellation;

namespace QCoro {
template <typename T> class Task;
}

// A server's single files as the window's composition hands them out (BrowserServices): one
// remote file at a time, fetched whole and written back without losing it. The editor
// library, above this one, does the work; the editors and the editing in other applications
// call it. Main thread only.
class FileEditing : public QObject {
    Q_OBJECT
public:
    // What contents() throws when the file grew past the caller's limit while it arrived.
    class TooBig : public RemoteFailure {
    public:
        TooBig(const QString &message, qint64 limit) : RemoteFailure(message), m_limit(limit) {}
        qint64 limit() const { return m_limit; }

    private:
        qint64 m_limit;
    };

    using QObject::QObject;

    // The bytes of the file at an absolute remote path, at most limit of them. Throws
    // RemoteFailure, TooBig, or Cancelled when cancellation was cancelled.
    virtual QCoro::Task<QByteArray> contents(QString path, qint64 limit,
                                             const Cancellation *cancellation = nullptr) = 0;
    // The file as UTF-8 text; throws as contents() does, and when it isn't such text.
    virtual QCoro::Task<QString> readText(QString path, qint64 limit) = 0;
    // Writes a local file over the remote one whose listed row is like, keeping its mode,
    // owner and group. The caller has connected. Throws RemoteFailure.
    virtual QCoro::Task<void> put(QString local, QString path, RemoteFile like) = 0;
    // Connects, then writes text as UTF-8 the way put() does.
    virtual QCoro::Task<void> writeText(QString text, QString path, RemoteFile like) = 0;
};
