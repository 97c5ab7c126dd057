#include "files/FileBrowser.h"
#include "files/FileTransfers.h"
#include "platform/MainThread.h"
#include "platform/TildePath.h"
#include "remote/RemoteText.h"

#include <QCoroTask>
#include <QFileInfo>

void FileBrowser::showReports(FileTransfers &transfers)
{
    QM_ASSERT_MAIN_THREAD();
    // Direct: what a job does right after it reported relies on the browser showing it already
    // (the count of downloads, a problem line that a later message replaces).
    connect(
        &transfers, &FileTransfers::problem, this,
        [this](const QString &message) { setProblem(message); }, Qt::DirectConnection);
    connect(&transfers, &FileTransfers::downloaded, this, &FileBrowser::addDownloaded,
            Qt::DirectConnection);
    connect(
        &transfers, &FileTransfers::arrived, this,
        [this](const QStringList &paths) { showArrived(paths); }, Qt::DirectConnection);
}

QCoro::Task<void> FileBrowser::showArrived(QStringList paths)
{
    std::optional<bool> shown;
    try {
        shown = co_await m_guard(open(m_path, false, true));
    } catch (const AwaitGuard::Gone &) {
        co_return;
    }
    if (shown != std::optional<bool>(true))
        co_return;
    QString folder = m_path;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QStringList ids;
    for (const QString &arrival : std::as_const(paths)) {
        if (arrival.startsWith(folder))
            ids.append(arrival.mid(folder.size()));
    }
    // Only rows the list shows: what arrived inside a folder that is not expanded in it
    // arrived elsewhere.
    QSet<QString> rows;
    for (const RemoteFile &row : items(QSet<QString>(ids.cbegin(), ids.cend())))
        rows.insert(row.id());
    ids.removeIf([&rows](const QString &id) { return !rows.contains(id); });
    setHighlighted(ids);
}

void FileBrowser::addDownloaded(const QString &localPath, bool announce)
{
    QM_ASSERT_MAIN_THREAD();
    ++m_downloaded;
    Q_EMIT downloadedChanged();
    if (!announce)
        return;
    const QFileInfo info(localPath);
    setNotice(
        tr("Downloaded “%1” to %2.")
            .arg(RemoteText::shown(info.fileName()), TildePath::abbreviate(info.absolutePath())));
}
