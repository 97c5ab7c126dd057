/*
 * Derives a row's nesting depth and file type from its own fields, and hashes rows consistently
 * with their equality.
 */
#include "remote/RemoteFile.h"

int RemoteFile::depth() const
{
    if (parent.isEmpty())
        return 0;
    int count = 0;
    for (const QStringView part : QStringView(parent).split(QLatin1Char('/'))) {
        // A doubled slash yields an empty part: "a//b" splits into "a", "", "b" and counts 2.
        if (!part.isEmpty())
            ++count;
    }
    return count;
}

bool RemoteFile::isRegularFile() const
{
    return kind == Kind::File && (mode.isEmpty() || mode.front() == QLatin1Char('-'));
}

QDateTime RemoteFile::distantPast()
{
    static const QDateTime past(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
    return past;
}

size_t qHash(const RemoteFile &file, size_t seed)
{
    // Hash only what operator== compares, or equal rows could hash differently and be missed in a
    // QSet or QHash.
    return qHashMulti(seed, file.name, int(file.kind), file.size, file.modified, file.mode,
                      file.owner, file.group, file.dayOnly, file.folderLink, file.parent);
}
