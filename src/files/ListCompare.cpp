#include "files/ListCompare.h"

#include "remote/RemoteFile.h"

#include <QCoreApplication>
#include <optional>

namespace {

// Seconds by which a date must be later to count as newer: a date without a time of day is
// only good to the day, a server's listing only to the minute.
constexpr qint64 dayTolerance = 86400;
constexpr qint64 serverTolerance = 60;
constexpr qint64 localTolerance = 1;

bool linksToFolder(const RemoteFile &file)
{
    return file.kind == RemoteFile::Kind::Link && file.folderLink;
}

bool known(const QDateTime &date)
{
    return date.isValid() && date != RemoteFile::distantPast();
}

// Visits the top-level rows first, then every expanded folder's rows.
template <typename Visit>
void eachRow(const QList<RemoteFile> &rows, const QHash<QString, QList<RemoteFile>> &children,
             Visit visit)
{
    for (const RemoteFile &file : rows)
        visit(file);
    for (auto it = children.cbegin(); it != children.cend(); ++it) {
        for (const RemoteFile &file : it.value())
            visit(file);
    }
}

std::optional<ListCompare::Mark> markOf(const RemoteFile &row, const RemoteFile &other,
                                        bool servers)
{
    using Kind = RemoteFile::Kind;
    using ListCompare::Mark;
    if (row.kind == Kind::Folder) {
        if (other.kind == Kind::Folder || linksToFolder(other))
            return std::nullopt;
        return Mark::Differs;
    }
    if (other.kind == Kind::Folder) {
        if (linksToFolder(row))
            return std::nullopt;
        return Mark::Differs;
    }
    if (linksToFolder(row) != linksToFolder(other))
        return Mark::Differs;
    // Where a link leads is not compared: two links, or a link and a file, get no mark.
    if (row.kind == Kind::Link || other.kind == Kind::Link)
        return std::nullopt;
    const qint64 tolerance = row.dayOnly || other.dayOnly ? dayTolerance
                             : servers                    ? serverTolerance
                                                          : localTolerance;
    if (known(row.modified) && known(other.modified) &&
        other.modified.msecsTo(row.modified) >= tolerance * 1000)
        return Mark::Newer;
    if (row.size == other.size)
        return std::nullopt;
    return Mark::Differs;
}

} // namespace

QString ListCompare::text(Mark mark)
{
    switch (mark) {
    case Mark::Only:
        return QCoreApplication::translate("CompareMark", "Only in this list");
    case Mark::Newer:
        return QCoreApplication::translate("CompareMark", "Newer than in the other list");
    case Mark::Differs:
        break;
    }
    return QCoreApplication::translate("CompareMark", "Another size, or kind, in the other list");
}

ListCompare::Marks ListCompare::marks(const QList<RemoteFile> &rows,
                                      const QHash<QString, QList<RemoteFile>> &children,
                                      bool server, const QList<RemoteFile> &otherRows,
                                      const QHash<QString, QList<RemoteFile>> &otherChildren,
                                      bool otherServer)
{
    QHash<QString, const RemoteFile *> others;
    others.reserve(otherRows.size());
    eachRow(otherRows, otherChildren, [&](const RemoteFile &file) {
        // The first row of an identifier wins.
        const RemoteFile *&slot = others[file.id()];
        if (!slot)
            slot = &file;
    });
    const bool servers = server || otherServer;
    Marks marks;
    eachRow(rows, children, [&](const RemoteFile &file) {
        // The other list has not listed this row's folder: nothing to hold it against.
        if (!file.parent.isEmpty() && !otherChildren.contains(file.parent))
            return;
        const QString id = file.id();
        const auto other = others.constFind(id);
        std::optional<Mark> mark;
        if (other == others.cend())
            mark = Mark::Only;
        else
            mark = markOf(file, **other, servers);
        if (mark)
            marks.insert(id, *mark);
        else
            marks.remove(id);
    });
    return marks;
}
