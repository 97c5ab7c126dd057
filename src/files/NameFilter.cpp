#include "files/NameFilter.h"

#include "files/FilesSettings.h"
#include "platform/Defaults.h"
#include "remote/RemoteText.h"

#include <QRegularExpression>
#include <fnmatch.h>

namespace NameFilter {

QStringList patterns(const QString &text)
{
    static const QRegularExpression separators(
        QStringLiteral("[,\\n\\x{000B}\\f\\r\\x{0085}\\x{2028}\\x{2029}]"));
    QStringList result;
    const QStringList items = text.split(separators, Qt::SkipEmptyParts);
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

namespace {

// A pattern as fnmatch(3) takes it: the bytes typed, anchored when it holds "/".
struct Prepared {
    QByteArray bytes;
    bool anchored = false;
};

Prepared prepared(const QString &pattern)
{
    Prepared result;
    result.anchored = pattern.contains(QLatin1Char('/'));
    result.bytes = RemoteText::encode(result.anchored && pattern.startsWith(QLatin1Char('/'))
                                          ? QStringView(pattern).mid(1)
                                          : QStringView(pattern));
    return result;
}

// The components of a path joined by single "/" (empty pieces dropped), as bytes: names are
// matched as the bytes they have, which is also how the codec gives back a name that is not
// UTF-8.
QByteArray components(const QString &path)
{
    const QByteArray bytes = RemoteText::encode(path);
    QByteArray result;
    result.reserve(bytes.size());
    for (const char c : bytes) {
        if (c != '/')
            result.append(c);
        else if (!result.isEmpty() && !result.endsWith('/'))
            result.append('/');
    }
    if (result.endsWith('/'))
        result.chop(1);
    return result;
}

// Tries the pattern on the joined components: on each leading run of them when anchored,
// else on each one alone. path is cut with NULs while it is tried, then put back.
bool matched(const Prepared &pattern, QByteArray &path)
{
    if (path.isEmpty())
        return false;
    char *data = path.data();
    const qsizetype size = path.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= size; ++i) {
        if (i < size && data[i] != '/')
            continue;
        const char kept = data[i];
        data[i] = '\0';
        const bool found =
            ::fnmatch(pattern.bytes.constData(), pattern.anchored ? data : data + start, 0) == 0;
        if (i < size)
            data[i] = kept;
        if (found)
            return true;
        start = i + 1;
    }
    return false;
}

} // namespace

bool matches(const QString &pattern, const QString &path)
{
    QByteArray joined = components(path);
    return matched(prepared(pattern), joined);
}

bool matches(const QString &path, const QStringList &patterns)
{
    if (patterns.isEmpty())
        return false;
    QByteArray joined = components(path);
    for (const QString &pattern : patterns) {
        if (matched(prepared(pattern), joined))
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
