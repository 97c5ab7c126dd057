/*
 * Runs a recursive name search through the server's shell and turns its output into rows for the
 * list. Blank text, a failed shell command or a browser destroyed during the wait gives no value,
 * while a search that finds nothing gives an empty list.
 */
#include "files/FileBrowser.h"
#include "files/NameFilter.h"
#include "files/SFTPConnection.h"
#include "files/SFTPListing.h"
#include "platform/MainThread.h"
#include "platform/Text.h"

#include <QCoroTask>
#include <QDateTime>
#include <algorithm>

QCoro::Task<std::optional<QList<RemoteFile>>> FileBrowser::search(QString text)
{
    QM_ASSERT_MAIN_THREAD();
    const QString words = Text::trimmedBy(
        text, [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
    if (words.isEmpty())
        co_return std::nullopt;
    // Typing " log " searches for "*log*".
    const QString command =
        SFTP::searchScript(m_path, QLatin1Char('*') + words + QLatin1Char('*'), SearchLimit);
    setLoading(true);
    // The browser can be destroyed while the coroutine is suspended, so no member may be touched
    // after the wait until this pointer is checked.
    QPointer<FileBrowser> self(this);
    QString output;
    try {
        output = co_await m_connection->shell(command);
    } catch (const Failure &) {
        if (self) {
            setProblem(tr("Searching in subfolders needs a shell on the server for this login."));
            setLoading(false);
        }
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    QList<RemoteFile> rows = SFTP::searchResults(output, QDateTime::currentDateTime());
    const QStringList patterns = NameFilter::activePatterns(m_settings);
    if (!patterns.isEmpty()) {
        // Rows whose id matches an active name filter are left out.
        rows.removeIf([&patterns](const RemoteFile &row) {
            const QString id = row.id();
            return std::any_of(patterns.cbegin(), patterns.cend(), [&id](const QString &pattern) {
                return NameFilter::matches(pattern, id);
            });
        });
    }
    setLoading(false);
    co_return rows;
}
