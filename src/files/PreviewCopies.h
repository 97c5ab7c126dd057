#pragma once

#include "platform/AwaitGuard.h"
#include "remote/RemoteFile.h"

#include <QLatin1StringView>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class ServerSession;

namespace QCoro {
template <typename T> class Task;
}

// Local copies of one server's files for the preview window, kept so that looking at an
// unchanged file again fetches nothing: each in a private folder of its own right inside this
// instance's temporary folder, fetched through the server's session. What it refuses or what
// fails it reports by signal, for the list that shows the server to say. Its folders stay until
// removeAll() (or the clean-up at quit): a fetch may still write into them while the session's
// sftp runs. Main thread only.
class PreviewCopies : public QObject {
    Q_OBJECT
public:
    // The largest file that is fetched for a preview.
    static constexpr qint64 SizeLimit = 100'000'000;
    // Copies kept after a fetch, at least: more when one fetch returned more.
    static constexpr int Kept = 20;
    // The name of a copy's folder in our temporary folder begins so.
    static constexpr QLatin1StringView FolderPrefix{"Quillmere-preview-"};

    // One cached copy: the row's path, date and size as its key, and the local copy.
    struct Copy {
        QString key;
        QString local;
    };

    explicit PreviewCopies(ServerSession &session, QObject *parent = nullptr);
    ~PreviewCopies() override;

    // Fetches the rows of the absolute server folder (their identifiers relative to it) that
    // can be shown (files, and links to files) into copies of their own, each private (0600,
    // never executable), and returns the copies' addresses in the order of the rows. A row
    // whose path, date and size are unchanged since its last fetch is not fetched again. Left
    // out: folders and links to folders, silently; what is not a regular file, what is larger
    // than SizeLimit (a fetch that grows past it is stopped and removed) and a name that can't
    // be a local name, each reported by problem(); a failed fetch, reported by failed().
    // Throws no failure; it finishes its fetches and keeps them even when the preview that
    // asked is no longer wanted.
    QCoro::Task<QList<QUrl>> urls(QString folder, QList<RemoteFile> rows);
    // The cached copies, the one used longest ago first.
    const QList<Copy> &copies() const { return m_copies; }
    // The folders made for copies and not removed yet.
    const QStringList &folders() const { return m_folders; }
    // A fetch runs.
    bool fetching() const { return m_fetching; }
    // Removes every folder made for a copy and forgets the copies: once no sftp of the session
    // writes into them any more.
    void removeAll();

Q_SIGNALS:
    // A row was left out, and why.
    void problem(const QString &message);
    // A fetch failed (never for a cancellation): its failure's message.
    void failed(const QString &message);
    void fetchingChanged(bool fetching);

private:
    // One row of urls(): its copy, or none.
    QCoro::Task<std::optional<QString>> fetch(RemoteFile row, QString remote, QString key);
    // Removes one folder made for a copy, and forgets it.
    void remove(const QString &folder);
    void setFetching(bool fetching);

    ServerSession &m_session;
    QList<Copy> m_copies;
    QStringList m_folders;
    bool m_fetching = false;
    // Last: goes first, so that nothing of these copies is resumed into once they go.
    AwaitGuard m_guard;
};
