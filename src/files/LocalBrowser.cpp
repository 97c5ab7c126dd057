#include "files/LocalBrowser.h"

#include "files/FileTree.h"
#include "files/ReadingPool.h"
#include "files/SFTPText.h"
#include "platform/MainThread.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>
#include <sys/stat.h>

namespace {

// The row of a directory entry as the item itself says (a link is not followed, except to
// tell whether it leads to a folder); none when it has gone meanwhile.
std::optional<RemoteFile> entry(const QString &path, const QString &name, const QString &parent)
{
    struct stat item {};
    if (::lstat(QFile::encodeName(path).constData(), &item) != 0)
        return std::nullopt;
    RemoteFile row;
    row.name = name;
    row.parent = parent;
    const bool folder = S_ISDIR(item.st_mode);
    const bool link = S_ISLNK(item.st_mode);
    row.kind = folder ? RemoteFile::Kind::Folder
               : link ? RemoteFile::Kind::Link
                      : RemoteFile::Kind::File;
    if (link) {
        struct stat target {};
        row.folderLink =
            ::stat(QFile::encodeName(path).constData(), &target) == 0 && S_ISDIR(target.st_mode);
    }
    row.size = qint64(item.st_size);
    row.modified = QDateTime::fromSecsSinceEpoch(qint64(item.st_mtim.tv_sec), QTimeZone::utc());
    row.mode = SFTP::mode(folder, link, int(item.st_mode & 07777));
    // As the server's rows give them: numbers, never looked up.
    row.owner = QString::number(item.st_uid);
    row.group = QString::number(item.st_gid);
    return row;
}

} // namespace

LocalBrowser::LocalBrowser(const QString &folder, QObject *parent)
    : FileSource(parent), m_folder(folder)
{
    QM_ASSERT_MAIN_THREAD();
    schedule();
}

void LocalBrowser::setFolder(const QString &folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    ++m_asked;
    Q_EMIT folderChanged();
    schedule();
}

void LocalBrowser::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &LocalBrowser::refresh, Qt::QueuedConnection);
}

void LocalBrowser::refresh()
{
    m_scheduled = false;
    list(QString());
    if (m_listing.folder != m_folder)
        return;
    for (const QString &id : std::as_const(m_listing.expanded))
        list(id);
}

FileListing LocalBrowser::listing() const
{
    return m_listing;
}

void LocalBrowser::setExpanded(const RemoteFile &folder, bool expanded)
{
    if (folder.kind != RemoteFile::Kind::Folder && !folder.folderLink)
        return;
    const QString id = folder.id();
    if (m_listing.expanded.contains(id) == expanded)
        return;
    if (expanded) {
        m_listing.expanded.insert(id);
        list(id);
    } else {
        collapse(id);
    }
    Q_EMIT listingChanged();
}

void LocalBrowser::collapse(const QString &id)
{
    m_listing.expanded = FileTree::closing(id, m_listing.expanded);
    for (auto it = m_listing.children.begin(); it != m_listing.children.end();) {
        if (m_listing.expanded.contains(it.key()))
            ++it;
        else
            it = m_listing.children.erase(it);
    }
}

void LocalBrowser::list(const QString &id)
{
    const QString folder = id.isEmpty() ? m_folder : m_listing.folder;
    const QString path = id.isEmpty() ? folder : QDir(folder).filePath(id);
    const quint64 asked = m_asked;
    auto *watcher = new QFutureWatcher<std::optional<QList<RemoteFile>>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, asked, id, folder] {
        watcher->deleteLater();
        // A folder asked for later has the last word.
        if (asked == m_asked)
            taken(id, folder, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(&readingPool(), [path, id] { return read(path, id); }));
}

void LocalBrowser::taken(const QString &id, const QString &folder,
                         std::optional<QList<RemoteFile>> rows)
{
    if (id.isEmpty()) {
        if (folder != m_listing.folder)
            m_listing = FileListing{folder, {}, {}, {}};
        m_listing.rows = rows.value_or(QList<RemoteFile>());
    } else if (folder != m_listing.folder || !m_listing.expanded.contains(id)) {
        return;
    } else if (!rows) {
        // Gone or unreadable: it can't stay expanded.
        collapse(id);
    } else {
        m_listing.children.insert(id, *rows);
    }
    Q_EMIT listingChanged();
}

std::optional<QList<RemoteFile>> LocalBrowser::read(const QString &folder, const QString &parent)
{
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable() || !info.isExecutable())
        return std::nullopt;
    QList<RemoteFile> rows;
    QDirIterator items(folder,
                       QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (items.hasNext()) {
        const QString path = items.next();
        if (std::optional<RemoteFile> row = entry(path, items.fileName(), parent))
            rows.append(std::move(*row));
    }
    return rows;
}
