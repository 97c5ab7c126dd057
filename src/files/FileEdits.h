#pragma once

#include "remote/RemoteFile.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

class ExternalEdit;

namespace QCoro {
template <typename T> class Task;
}

// A server's editing of its files in other applications, as the window's composition hands it
// out (BrowserServices): the editor library, above this one, does the work; the browser's
// edit() and close() call it. Main thread only.
class FileEdits : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens the row's server file, at the absolute path, in an application (a desktop entry's
    // file; none: the default one for the copy): the copy of a path already being edited again,
    // else a new private copy once it has been downloaded. What can't be done is told by problem().
    virtual QCoro::Task<void> edit(RemoteFile file, QString path, std::optional<QString> app) = 0;
    // Sends the watcher's copy back over its server file: true when the copy counts as sent
    // (put, or the user kept the server's version), false when the send failed.
    virtual QCoro::Task<bool> saveEdit(ExternalEdit &watcher) = 0;
    // The watchers by full remote path.
    virtual QHash<QString, ExternalEdit *> externalEdits() const = 0;

    // The browser closes: every watcher stops looking; those with unsent changes are kept.
    virtual void stopWatchers() = 0;
    // Then, before its connection closes: waits for the sends under way and sends each kept
    // copy, one after another.
    virtual QCoro::Task<void> sendUnsent() = 0;

Q_SIGNALS:
    // An edit can't go on (the file isn't one that can be edited, no application takes the
    // copy): the message for the problem line.
    void problem(const QString &message);
    // Fetching a copy failed on the server's side (not a cancellation): for the problem line
    // while the connection runs, else as the failed login.
    void failed(const QString &message);
    // An edited copy went back over the server file at remotePath: the list shows its new
    // size and date once listed again.
    void sent(const QString &remotePath);
};
