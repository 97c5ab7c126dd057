#include "remote/AmbiguousNames.h"

#include "remote/RemoteText.h"
#include "remote/SFTPListing.h"
#include "remote/SFTPText.h"

#include <algorithm>
#include <optional>

namespace {

QString joined(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool isFolder(const RemoteFile &row)
{
    return row.kind == RemoteFile::Kind::Folder;
}

// The columns of a listing line, all but the name.
bool sameColumns(const RemoteFile &a, const RemoteFile &b)
{
    return a.kind == b.kind && a.size == b.size && a.modified == b.modified && a.mode == b.mode &&
           a.owner == b.owner && a.group == b.group && a.dayOnly == b.dayOnly;
}

} // namespace

bool AmbiguousNames::isAmbiguous(const QString &name)
{
    // Printable ASCII, tabs and line ends print as themselves: most names end here.
    const bool plain = std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        const char16_t unit = c.unicode();
        return (unit >= 0x20 && unit < 0x7F) || unit == u'\t' || unit == u'\n' || unit == u'\r';
    });
    return !plain && SFTP::rendered(name) != name;
}

AmbiguousNames::AmbiguousNames(const QList<RemoteFile> &rows, const QString &folder)
    : m_folder(folder)
{
    for (const RemoteFile &row : rows) {
        if (!isAmbiguous(row.name))
            continue;
        const bool folderRow = isFolder(row);
        const bool known = std::any_of(m_checks.cbegin(), m_checks.cend(), [&](const Check &c) {
            return c.decoded == row.name && c.folder == folderRow;
        });
        if (known)
            continue;
        Check check;
        check.decoded = row.name;
        check.literal = SFTP::rendered(row.name);
        check.folder = folderRow;
        check.decodedCommand = asked(check.decoded, folderRow);
        check.literalCommand = asked(check.literal, folderRow);
        m_checks.append(check);
    }
}

qsizetype AmbiguousNames::asked(const QString &name, bool folder)
{
    const QString path = joined(m_folder, name);
    // A name with a line break is left unasked; the others still are.
    if (!SFTPBatch::carries(path))
        return -1;
    if (folder)
        m_batch.cd(path, SFTPBatch::OnFailure::GoOn);
    else
        m_batch.ls(QStringLiteral("-ln"), path, SFTPBatch::OnFailure::GoOn);
    // A line too long refuses the batch, which then never runs.
    return m_batch.refused() ? -1 : m_batch.size() - 1;
}

QList<RemoteFile> AmbiguousNames::settled(const QList<RemoteFile> &rows, const QString &output,
                                          qsizetype *unsettled) const
{
    const QList<SFTP::Listing> listings = SFTP::listings(output, m_batch.lines());
    struct Found {
        bool exists = false;
        std::optional<RemoteFile> columns;
    };
    // Whether the name asked by a command exists, with its columns when listed.
    const auto found = [&listings](qsizetype command, const Check &check) {
        Found result;
        if (command < 0)
            return result;
        const SFTP::Listing &listing = listings.at(command);
        // Both print nothing but rows unless they fail. sftp's `ls` of a path that leads to a
        // folder lists the folder's entries, so only a file's own row may come back.
        result.exists = std::all_of(listing.others.cbegin(), listing.others.cend(),
                                    [](const QString &line) { return line.isEmpty(); });
        if (!result.exists || check.folder)
            return result;
        for (const RemoteFile &row : listing.files) {
            if (row.name == check.decoded)
                result.columns = row;
        }
        return result;
    };

    QList<std::optional<QString>> names(rows.size());
    QList<bool> dropped(rows.size(), false);
    for (const Check &check : m_checks) {
        QList<qsizetype> matching;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i).name == check.decoded && isFolder(rows.at(i)) == check.folder)
                matching.append(i);
        }
        if (check.decodedCommand < 0 || check.literalCommand < 0) {
            if (unsettled)
                *unsettled += matching.size();
            continue;
        }
        const Found decoded = found(check.decodedCommand, check);
        const Found literal = found(check.literalCommand, check);
        QStringList left;
        if (decoded.exists)
            left.append(check.decoded);
        if (literal.exists)
            left.append(check.literal);
        // First the rows whose columns belong to one name only.
        QList<qsizetype> open;
        for (const qsizetype i : std::as_const(matching)) {
            const bool likeDecoded = decoded.columns && sameColumns(rows.at(i), *decoded.columns);
            const bool likeLiteral = literal.columns && sameColumns(rows.at(i), *literal.columns);
            if (likeDecoded != likeLiteral) {
                const QString name = likeDecoded ? check.decoded : check.literal;
                if (left.removeOne(name)) {
                    names[i] = name;
                    continue;
                }
            }
            open.append(i);
        }
        // Then the others in sftp's order, which is that of the names' bytes; rows beyond the
        // names that exist are none of them.
        std::sort(left.begin(), left.end(), [](const QString &a, const QString &b) {
            return RemoteText::encode(a) < RemoteText::encode(b);
        });
        for (const qsizetype i : std::as_const(open)) {
            if (left.isEmpty()) {
                dropped[i] = true;
                continue;
            }
            names[i] = left.takeFirst();
        }
    }

    QList<RemoteFile> result;
    result.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (dropped.at(i))
            continue;
        RemoteFile row = rows.at(i);
        if (names.at(i))
            row.name = *names.at(i);
        result.append(row);
    }
    return result;
}
