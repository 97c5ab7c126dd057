#include "files/NameFilter.h"

#include "files/RemoteText.h"
#include "platform/Defaults.h"
#include "platform/Settings.h"

#include <QRegularExpression>
#include <fnmatch.h>

namespace NameFilter {

QStringList patterns(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[,\\r\\n]"));
    QStringList result;
    const QStringList items = text.split(separators);
    for (const QString &item : items) {
        QString pattern = item.trimmed();
        while (pattern.endsWith(QLatin1Char('/')))
            pattern.chop(1);
        if (!pattern.isEmpty())
            result.append(pattern);
    }
    return result;
}

QStringList activePatterns(const Defaults &settings)
{
    if (!settings.get(Settings::FilesHideFiltered))
        return {};
    QStringList result;
    const QStringList all = patterns(settings.get(Settings::FilesFilters));
    for (const QString &pattern : all) {
        if (!pattern.contains(QLatin1Char('/')))
            result.append(pattern);
    }
    return result;
}

bool matches(const QString &pattern, const QString &path)
{
    // Names are matched as the bytes the server has, the pattern as typed.
    const QByteArray wanted = RemoteText::encode(pattern);
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &component : components) {
        if (::fnmatch(wanted.constData(), RemoteText::encode(component).constData(), 0) == 0)
            return true;
    }
    return false;
}

QList<RemoteFile> kept(const QList<RemoteFile> &rows, const QStringList &patterns)
{
    if (patterns.isEmpty())
        return rows;
    QList<RemoteFile> out;
    out.reserve(rows.size());
    for (const RemoteFile &row : rows) {
        bool hidden = false;
        for (const QString &pattern : patterns) {
            if (matches(pattern, row.name)) {
                hidden = true;
                break;
            }
        }
        if (!hidden)
            out.append(row);
    }
    return out;
}

QList<RemoteFile> shown(const QList<RemoteFile> &rows, const Defaults &settings)
{
    return kept(rows, activePatterns(settings));
}

} // namespace NameFilter
