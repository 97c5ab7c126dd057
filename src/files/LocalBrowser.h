#pragma once

#include "files/FileSource.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// The local side of a window's file panel: the folder it shows and that folder's rows, with
// its expanded subfolders and their rows, read off the main thread (a large folder takes a
// while) and taken in on the main thread. Main thread only.
class LocalBrowser : public FileSource {
    Q_OBJECT
public:
    // Lists the folder with the next event-loop turn.
    explicit LocalBrowser(const QString &folder, QObject *parent = nullptr);

    // The folder asked for; listing() holds the last one listed.
    QString folder() const { return m_folder; }
    void setFolder(const QString &folder);
    // Lists the folder and its expanded subfolders again.
    void refresh();

    FileListing listing() const override;
    void setExpanded(const RemoteFile &folder, bool expanded) override;

    // The rows of a local folder as a listing gives them (never "." or ".."), each with
    // parent set; none when the folder can't be read. Blocks on the file system.
    static std::optional<QList<RemoteFile>> read(const QString &folder, const QString &parent);

Q_SIGNALS:
    void folderChanged();

private:
    void schedule();
    // Reads the folder (id empty) or the expanded subfolder id off the main thread.
    void list(const QString &id);
    // Takes away the rows of id and of every folder expanded inside it.
    void collapse(const QString &id);
    void taken(const QString &id, const QString &folder, std::optional<QList<RemoteFile>> rows);

    QString m_folder;
    // The last listing, of m_listing.folder.
    FileListing m_listing;
    // Counts the folders asked for: a reading of an earlier one is dropped.
    quint64 m_asked = 0;
    bool m_scheduled = false;
};
