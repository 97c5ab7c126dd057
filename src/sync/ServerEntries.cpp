#include "sync/SyncPlan.h"

#include <QStringView>
#include <cmath>
#include <limits>

// The records of the server's find command: type, size, time, mode, owner, group and path,
// separated by TABs (the path last, so it may hold TABs itself), each record ended by a NUL.

namespace {

// Digits of the base only (no sign, no spaces), as find prints them.
std::optional<qint64> number(QStringView text, int base)
{
    if (text.isEmpty() || text.size() > 20)
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        const int digit = c.unicode() - u'0';
        if (digit < 0 || digit >= base)
            return std::nullopt;
        if (value > (std::numeric_limits<qint64>::max() - digit) / base)
            return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

std::optional<qint64> size(QStringView text)
{
    if (text.startsWith(u'-')) {
        const std::optional<qint64> magnitude = number(text.mid(1), 10);
        return magnitude ? std::optional<qint64>(-*magnitude) : std::nullopt;
    }
    return number(text, 10);
}

// Seconds since 1970 with a fraction ("1700000000.1234567890"), as milliseconds.
std::optional<qint64> milliseconds(QStringView text)
{
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || std::fabs(seconds) > 1e14)
        return std::nullopt;
    return qint64(std::llround(seconds * 1000.0));
}

} // namespace

bool SyncPlan::isInside(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return false;
    for (const QStringView part : QStringView(path).split(u'/')) {
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    }
    return true;
}

SyncTree SyncPlan::serverEntries(const QString &output)
{
    SyncTree tree;
    const QStringView text(output);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QChar(u'\0'), start);
        if (end < 0)
            end = text.size();
        const QStringView record = text.mid(start, end - start);
        start = end + 1;
        if (record.isEmpty())
            continue;
        QStringView fields[7];
        qsizetype from = 0;
        int count = 0;
        for (; count < 6; ++count) {
            const qsizetype tab = record.indexOf(u'\t', from);
            if (tab < 0)
                break;
            fields[count] = record.mid(from, tab - from);
            from = tab + 1;
        }
        if (count != 6)
            continue;
        fields[6] = record.mid(from);
        const std::optional<qint64> bytes = size(fields[1]);
        const std::optional<qint64> time = milliseconds(fields[2]);
        const QString path = fields[6].toString();
        // A path that would leave the listed folder is never taken, whatever printed it.
        if (!bytes || !time || !isInside(path))
            continue;
        SyncEntry entry;
        entry.folder = fields[0] == u"d";
        entry.link = !entry.folder && fields[0] != u"f";
        entry.size = *bytes;
        entry.modified = QDateTime::fromMSecsSinceEpoch(*time, Qt::UTC);
        entry.precision = 1.0;
        if (const std::optional<qint64> mode = number(fields[3], 8); mode && *mode <= 07777)
            entry.mode = int(*mode);
        entry.owner = number(fields[4], 10);
        entry.group = number(fields[5], 10);
        tree.insert(path, entry);
    }
    return tree;
}
