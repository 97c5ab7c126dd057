/*
 * Turns the sftp listings of one level of folders into rows for the sync tree, in two steps. The
 * first reads the rows and collects the owner and group names that have no number, along with the
 * folders to list next. Once those names are numbered, the second fills the numbers into the rows
 * and moves them into the tree.
 */
#include "sync/WalkedLevel.h"

#include "files/NameFilter.h"
#include "remote/RemoteFile.h"
#include "remote/SFTPListing.h"
#include "remote/SFTPText.h"

#include <QSet>

namespace {

// A listed owner or group that is its own number needs no question to the server.
std::optional<qint64> plainNumber(const QString &text)
{
    // "1000" gives 1000; "staff", "-1" and "+5" give none and are then treated as names.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok && value >= 0 && !text.startsWith(QLatin1Char('+')) ? std::optional(value)
                                                                  : std::nullopt;
}

// Adds name to names, unless seen already.
void addOnce(QStringList &names, QSet<QString> &seen, const QString &name)
{
    // The set answers whether a name was seen, the list keeps first-come order: a, b, a gives a,
    // b.
    if (!seen.contains(name)) {
        seen.insert(name);
        names.append(name);
    }
}

} // namespace

WalkedLevel WalkedLevel::of(const QStringList &level, const QList<SFTP::Listing> &listings,
                            const QStringList &patterns)
{
    WalkedLevel read;
    QSet<QString> owners;
    QSet<QString> groups;
    // Folder and listing pair by index; the shorter list ends the walk.
    for (qsizetype i = 0; i < level.size() && i < listings.size(); ++i) {
        if (listings.at(i).broken) {
            // Rows of earlier listings stay in the result, so a caller has to look at broken
            // first.
            read.broken = true;
            return read;
        }
        const QString &parent = level.at(i);
        for (const RemoteFile &file : listings.at(i).files) {
            if (file.name == QLatin1String(".") || file.name == QLatin1String(".."))
                continue;
            const QString path =
                parent.isEmpty() ? file.name : parent + QLatin1Char('/') + file.name;
            // A name that is no single component would lead out of the folder.
            if (!SyncPlan::isInside(path))
                continue;
            Row row;
            row.path = path;
            SyncEntry &entry = row.entry;
            entry.folder = file.kind == RemoteFile::Kind::Folder;
            entry.link = file.kind == RemoteFile::Kind::Link;
            entry.size = file.size;
            entry.modified = file.modified;
            // In seconds: a time known only to the day may be off by 86400, any other by 60.
            entry.precision = file.dayOnly ? 86400.0 : 60.0;
            entry.mode = SFTP::permissions(file.mode);
            entry.owner = plainNumber(file.owner);
            if (!entry.owner) {
                row.ownerName = file.owner;
                addOnce(read.ownerNames, owners, file.owner);
            }
            entry.group = plainNumber(file.group);
            if (!entry.group) {
                row.groupName = file.group;
                addOnce(read.groupNames, groups, file.group);
            }
            // Links are not entered, as folder is false for them. A filtered folder still gets its
            // row below; just its contents go unlisted.
            if (entry.folder && !NameFilter::matches(path, patterns))
                read.next.append(path);
            read.rows.push_back(std::move(row));
        }
    }
    return read;
}

void WalkedLevel::addTo(SyncTree &tree, std::vector<Row> rows, const Numbers &owners,
                        const Numbers &groups)
{
    tree.reserve(tree.size() + qsizetype(rows.size()));
    for (Row &row : rows) {
        // A name absent from the map gives none, just like one the server doesn't know.
        if (!row.entry.owner)
            row.entry.owner = owners.value(row.ownerName);
        if (!row.entry.group)
            row.entry.group = groups.value(row.groupName);
        tree.insert(std::move(row.path), row.entry);
    }
}
