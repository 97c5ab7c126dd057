/*
 * Works on path text alone, without touching the disk, so links and ".." components are not
 * resolved.
 */
#include "files/FolderMap.h"

#include <QStringList>
#include <algorithm>

QString FolderMap::target(const QString &path, const QString &from, const QString &to)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList base = from.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList other = to.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    qsizetype shared = 0;
    while (shared < parts.size() && shared < base.size() && parts.at(shared) == base.at(shared))
        ++shared;
    // From "/a/b/c" to "/a/b/x" with `to` "/s/t/u": two shared, one level up, giving "/s/t/x".
    // Unclamped, -1 would make mid() keep all of `other`.
    const qsizetype kept = std::max<qsizetype>(0, other.size() - (base.size() - shared));
    const QStringList result = other.mid(0, kept) + parts.mid(shared);
    return QLatin1Char('/') + result.join(QLatin1Char('/'));
}

QString FolderMap::way(const QString &to, const QString &from, const QString &cameBy)
{
    if (cameBy.isEmpty() || from == QLatin1String("/"))
        return to;
    if (to == from)
        return cameBy;
    // The slash keeps "/a/bc" from counting as inside "/a/b"; at() is in range because equal paths
    // returned above.
    if (to.startsWith(from) && to.at(from.size()) == QLatin1Char('/'))
        return cameBy + to.mid(from.size());
    return to;
}
