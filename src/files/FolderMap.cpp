#include "files/FolderMap.h"

QString FolderMap::way(const QString &to, const QString &from, const QString &cameBy)
{
    if (cameBy.isEmpty() || from == QLatin1String("/"))
        return to;
    if (to == from)
        return cameBy;
    if (to.startsWith(from) && to.at(from.size()) == QLatin1Char('/'))
        return cameBy + to.mid(from.size());
    return to;
}
