#pragma once

#include "files/FileEdits.h"
#include "platform/AwaitGuard.h"
#include "platform/Failure.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class ExternalEdit;
class ServerSession;
class SingleFiles;
class TransferQueue;

// Editing one server's files in other applications: each file is downloaded into a
// private copy of its own (0600, in a "Quillmere-" folder of the application's temporary
// folder), opened in the chosen application, and watched by an ExternalEdit that sends the
// saved copy back over the server file as an upload entry of the transfer list, after
// checking that the server file did not change meanwhile. One watcher per remote path, for
// the life of this; the copies stay until the quit sweep. One per server, made by the
// window's file composition, which has the server's browser show what it reports and send
// what is unsent when it closes. Main thread only.
class ExternalEdits : public FileEdits {
    Q_OBJECT
public:
    // What an edit or a send that can't go on says.
    class Refused : public Failure {
    public:
        using Failure::Failure;
    };

    // Asks, with the browser's window brought forward, whether to replace the server file of
    // that name, which changed since it was fetched: true for "Replace", false for "Don't
    // Save".
    using ReplaceQuestion = std::function<QCoro::Task<bool>(QString name)>;

    // Over the server's session, its single files (the checks and the puts) and its transfer
    // queue (where a send shows), asking askReplace about changed server files. With no
    // question, the server's version is kept.
    ExternalEdits(ServerSession &session, SingleFiles &files, TransferQueue &queue,
                  ReplaceQuestion askReplace = {}, QObject *parent = nullptr);

    // How often watchers made from now on look at their copies.
    void setInterval(int ms) { m_interval = ms; }

    QCoro::Task<void> edit(RemoteFile file, QString path, std::optional<QString> app) override;
    QCoro::Task<bool> saveEdit(ExternalEdit &watcher) override;
    QHash<QString, ExternalEdit *> externalEdits() const override { return m_watchers; }
    void stopWatchers() override;
    QCoro::Task<void> sendUnsent() override;

Q_SIGNALS:
    // The download of the copy of remotePath ended, whatever its outcome.
    void downloadEnded(const QString &remotePath);

private:
    QCoro::Task<void> download(RemoteFile file, QString key, std::optional<QString> app);
    // Why the server file can't be edited (not a regular file, nor a link to one), or none.
    QCoro::Task<std::optional<QString>> refusal(RemoteFile file, QString path);
    // Fetches the server file at remote into the local path. Throws a Failure.
    QCoro::Task<void> fetch(QString remote, QString local);
    // A new private "Quillmere-" folder in the temporary folder. Throws a Failure.
    static QString newFolder();
    void open(ExternalEdit &watcher, const std::optional<QString> &app);
    void report(const Failure &failure);

    ServerSession &m_session;
    SingleFiles &m_files;
    TransferQueue &m_queue;
    const ReplaceQuestion m_askReplace;
    // Children of this.
    QHash<QString, ExternalEdit *> m_watchers;
    // The paths whose copies are being downloaded.
    QSet<QString> m_downloading;
    // The watchers that close() sends.
    QList<QPointer<ExternalEdit>> m_kept;
    int m_interval;
    bool m_closing = false;
    // Last: goes first.
    AwaitGuard m_guard;
};
