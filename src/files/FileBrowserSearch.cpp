#include "files/FileBrowser.h"
#include "files/NameFilter.h"
#include "files/SFTPConnection.h"
#include "files/SFTPListing.h"
#include "platform/MainThread.h"
#include "platform/Shell.h"
#include "platform/Text.h"

#include <QCoroTask>
#include <QDateTime>
#include <QTimeZone>
#include <algorithm>

QCoro::Task<std::optional<QList<RemoteFile>>> FileBrowser::search(QString text)
{
    QM_ASSERT_MAIN_THREAD();
    const QString words = Text::trimmedBy(
        text, [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
    if (words.isEmpty())
        co_return std::nullopt;
    const QString pattern = Shell::quoted(QLatin1Char('*') + words + QLatin1Char('*'));
    // read cuts a path with a line break into false paths, which ls would then list: such
    // paths are left out. Each line ends at the path: what ls writes after it (a link's
    // target) goes, since a name may hold " -> " itself and a target may hold a line break
    // followed by what reads as a row.
    const QString listing =
        QStringLiteral("LC_ALL=C find . ! -path . ! -path ") +
        Shell::quoted(QStringLiteral("*\n*")) + QStringLiteral(" -iname ") + pattern +
        QStringLiteral(" 2>/dev/null | head -n %1 | ").arg(SearchLimit) +
        QStringLiteral("while IFS= read -r p; do l=$(LC_ALL=C TZ=UTC0 ls -ldn -- \"$p\") && "
                       "l=${l%%\"$p\"*} && printf '%s%s\\n' \"$l\" \"$p\"; done");
    setLoading(true);
    const QTimeZone utc = QTimeZone::utc();
    const QString command =
        QStringLiteral("cd -- ") + Shell::quoted(m_path) + QStringLiteral(" && ") + listing;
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
    QList<RemoteFile> rows = SFTP::searchResults(output, QDateTime::currentDateTime(), utc);
    const QStringList patterns = NameFilter::activePatterns(m_settings);
    if (!patterns.isEmpty()) {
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
