#include "files/FileBrowser.h"
#include "files/RemoteText.h"
#include "files/SFTPConnection.h"
#include "files/SFTPText.h"
#include "platform/FileManager.h"
#include "platform/MainThread.h"

#include <QCoroTask>
#include <QFile>

void FileBrowser::download(const QList<RemoteFile> &rows, const QString &folder, bool reveal)
{
    QM_ASSERT_MAIN_THREAD();
    if (rows.isEmpty())
        return;
    // Each row's remote path now, while the rows belong to the current folder.
    QList<RemoteFile> sources = rows;
    for (RemoteFile &row : sources) {
        row.name = remotePath(row);
        row.parent.clear();
    }
    downloading(std::move(sources), folder, reveal);
}

QCoro::Task<void> FileBrowser::downloading(QList<RemoteFile> rows, QString folder, bool reveal)
{
    QPointer<FileBrowser> self(this);
    QStringList arrived;
    for (const RemoteFile &row : std::as_const(rows)) {
        const QString remote = row.name;
        const std::optional<QString> source = SFTP::escape(remote);
        if (!source) {
            setProblem(tr("Quillmere can't open names with a line break."));
            continue;
        }
        // A byte that is not UTF-8 becomes U+FFFD: local file names go through Qt, which can
        // name no such byte, and sftp would write the file under a name Qt then can't find.
        const QString name =
            RemoteText::shown(remote.mid(remote.lastIndexOf(QLatin1Char('/')) + 1));
        // sftp writes into a hidden name beside the target, given the target's name only once
        // the whole file is there.
        const QString partial = SFTP::tempName(SFTP::unused(name, folder));
        const std::optional<QString> into = SFTP::escape(partial);
        if (!into) {
            setProblem(tr("Quillmere can't open names with a line break."));
            continue;
        }
        const QStringList commands{QStringLiteral("get ") + *source + QLatin1Char(' ') + *into};
        try {
            co_await m_connection->run(commands);
        } catch (const Failure &error) {
            QFile::remove(partial);
            if (!self)
                co_return;
            fail(error);
            continue;
        }
        // The first free name at the moment of arrival: QFile::rename never replaces a file.
        QString target = SFTP::unused(name, folder);
        if (!QFile::rename(partial, target)) {
            QFile::remove(partial);
            if (self)
                setProblem(tr("Quillmere couldn't save “%1” in %2.").arg(name, folder));
            continue;
        }
        if (!self)
            co_return;
        arrived.append(target);
        ++m_downloaded;
        Q_EMIT downloadedChanged();
    }
    if (self && reveal && !arrived.isEmpty())
        FileManager::reveal(arrived);
}
