#pragma once

#include "files/BrowserServices.h"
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
class FileBrowser;
class ServerSession;

// Editing one browser's server files in other applications: each file is downloaded into a
// private copy of its own (0600, in a "Quillmere-" folder of the application's temporary
// folder), opened in the chosen application, and watched by an ExternalEdit that sends the
// saved copy back over the server file as an upload entry of the transfer list, after
// checking that the server file did not change meanwhile. One watcher per remote path, for
// the life of the browser; the copies stay until the quit sweep. A child of its browser,
// made on first use. Main thread only.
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

    // Makes a browser's editing on first use, asking askReplace about changed server files,
    // and finds it again after. With no question, the server's version is kept.
    static BrowserServices::EditsMaker maker(ReplaceQuestion askReplace = {});
    // The browser's editing: the one its services made, or one made now without a question.
    static ExternalEdits &of(FileBrowser &browser);

    // How often watchers made from now on look at their copies.
    void setInterval(int ms) { m_interval = ms; }

    QCoro::Task<void> edit(RemoteFile file, std::optional<QString> app) override;
    QCoro::Task<bool> saveEdit(ExternalEdit &watcher) override;
    QHash<QString, ExternalEdit *> externalEdits() const override { return m_watchers; }
    void stopWatchers() override;
    QCoro::Task<void> sendUnsent() override;

Q_SIGNALS:
    // The download of the copy of remotePath ended, whatever its outcome.
    void downloadEnded(const QString &remotePath);

private:
    ExternalEdits(FileBrowser &browser, ReplaceQuestion askReplace);
    static ExternalEdits &made(FileBrowser &browser, ReplaceQuestion askReplace);

    QCoro::Task<void> download(RemoteFile file, QString key, std::optional<QString> app);
    // Why the server file can't be edited (not a regular file, nor a link to one), or none.
    QCoro::Task<std::optional<QString>> refusal(RemoteFile file, QString path);
    // Fetches the server file at remote into the local path. Throws a Failure.
    QCoro::Task<void> fetch(QString remote, QString local);
    // A new private "Quillmere-" folder in the temporary folder. Throws a Failure.
    static QString newFolder();
    void open(ExternalEdit &watcher, const std::optional<QString> &app);
    void report(const Failure &failure);

    FileBrowser &m_browser;
    ServerSession &m_session;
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
