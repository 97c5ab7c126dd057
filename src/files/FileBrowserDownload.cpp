#include "files/FileBrowser.h"
#include "files/RemoteText.h"
#include "files/SFTPConnection.h"
#include "files/SFTPText.h"
#include "platform/FileManager.h"
#include "platform/MainThread.h"
#include "platform/TildePath.h"

#include <QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace {

// Makes a local folder with the folders above it when it is missing: none when it is there
// now, else the system's reason.
std::optional<QString> madeFolder(const QString &folder)
{
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
    if (error)
        return QString::fromLocal8Bit(error.message());
    if (!QFileInfo(folder).isDir())
        return QString::fromLocal8Bit(std::make_error_code(std::errc::not_a_directory).message());
    return std::nullopt;
}

} // namespace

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
    bool failed = false;
    // Shown on the problem line, where a download that ends well later takes it away.
    const auto refused = [this, &failed](const QString &message) {
        failed = true;
        setProblem(message);
        m_downloadProblem = message;
    };
    // A new account may have no download folder yet; sftp would only say it can't open the
    // local file.
    if (const std::optional<QString> reason = madeFolder(folder)) {
        refused(tr("Quillmere couldn't make the download folder %1: %2")
                    .arg(TildePath::abbreviate(folder), *reason));
        co_return;
    }
    QStringList arrived;
    for (const RemoteFile &row : std::as_const(rows)) {
        const QString remote = row.name;
        const std::optional<QString> source = SFTP::escape(remote);
        if (!source) {
            refused(tr("Quillmere can't open names with a line break."));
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
            refused(tr("Quillmere can't open names with a line break."));
            continue;
        }
        const QStringList commands{QStringLiteral("get ") + *source + QLatin1Char(' ') + *into};
        try {
            co_await m_guard(m_connection->run(commands));
        } catch (const AwaitGuard::Gone &) {
            QFile::remove(partial);
            throw;
        } catch (const Failure &error) {
            QFile::remove(partial);
            failed = true;
            fail(error);
            // A lost connection shows as the failed status instead.
            if (m_problem)
                m_downloadProblem = m_problem;
            continue;
        }
        // The first free name at the moment of arrival: QFile::rename never replaces a file.
        QString target = SFTP::unused(name, folder);
        if (!QFile::rename(partial, target)) {
            QFile::remove(partial);
            refused(tr("Quillmere couldn't save “%1” in %2.").arg(name, folder));
            continue;
        }
        arrived.append(target);
        ++m_downloaded;
        Q_EMIT downloadedChanged();
    }
    if (arrived.isEmpty())
        co_return;
    if (reveal)
        FileManager::reveal(arrived);
    if (failed)
        co_return;
    if (m_problem && m_problem == m_downloadProblem)
        setProblem(std::nullopt);
    m_downloadProblem.reset();
    const QString where = TildePath::abbreviate(folder);
    if (arrived.size() == 1)
        setNotice(tr("Downloaded “%1” to %2.").arg(QFileInfo(arrived.first()).fileName(), where));
    else
        setNotice(tr("Downloaded %n item(s) to %1.", nullptr, int(arrived.size())).arg(where));
}
