#include "platform/EpochSeconds.h"
#include "sync/SyncPlan.h"

#include <QStringView>
#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <string_view>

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

// The form find prints, digits with a fraction ("1700000000.1234567890"), as ASCII for
// from_chars, which rounds as QString::toDouble does; empty for any other form.
std::string_view plainDecimal(QStringView text, std::array<char, 48> &buffer)
{
    if (text.isEmpty() || text.size() > qsizetype(buffer.size()))
        return {};
    bool point = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'.' && !point && i > 0 && i + 1 < text.size())
            point = true;
        else if (c < u'0' || c > u'9')
            return {};
        buffer[size_t(i)] = char(c);
    }
    return {buffer.data(), size_t(text.size())};
}

// Seconds since 1970 with a fraction ("1700000000.1234567890"): none when the text is no number.
std::optional<double> seconds(QStringView text)
{
    double seconds = 0;
    bool ok = false;
    std::array<char, 48> buffer;
    if (const std::string_view plain = plainDecimal(text, buffer); !plain.empty()) {
        const auto [end, error] =
            std::from_chars(plain.data(), plain.data() + plain.size(), seconds);
        ok = error == std::errc() && end == plain.data() + plain.size();
    } else {
        seconds = text.toDouble(&ok);
    }
    if (!ok)
        return std::nullopt;
    return seconds;
}

// isInside() of a view.
bool inside(QStringView path)
{
    if (path.isEmpty() || path.front() == u'/')
        return false;
    qsizetype start = 0;
    while (start <= path.size()) {
        qsizetype end = path.indexOf(u'/', start);
        if (end < 0)
            end = path.size();
        const QStringView part = path.sliced(start, end - start);
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

bool SyncPlan::isInside(const QString &path)
{
    return inside(path);
}

SyncTree SyncPlan::serverEntries(const QString &output)
{
    SyncTree tree;
    const QStringView text(output);
    tree.reserve(std::count(text.cbegin(), text.cend(), QChar(u'\0')) + 1);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QChar(u'\0'), start);
        if (end < 0)
            end = text.size();
        const QStringView record = text.sliced(start, end - start);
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
            fields[count] = record.sliced(from, tab - from);
            from = tab + 1;
        }
        if (count != 6)
            continue;
        fields[6] = record.sliced(from);
        const std::optional<qint64> bytes = size(fields[1]);
        const std::optional<double> time = seconds(fields[2]);
        // A path that would leave the listed folder is never taken, whatever printed it.
        if (!bytes || !time || !inside(fields[6]))
            continue;
        // A time beyond any real file's is kept as unknown rather than leaving the item out:
        // an item missing from the server's side would be sent over or deleted on this side.
        const std::optional<qint64> milliseconds = EpochSeconds::milliseconds(*time);
        SyncEntry entry;
        entry.folder = fields[0] == u"d";
        entry.link = !entry.folder && fields[0] != u"f";
        entry.size = *bytes;
        if (milliseconds)
            entry.modified = QDateTime::fromMSecsSinceEpoch(*milliseconds, Qt::UTC);
        entry.precision = 1.0;
        if (const std::optional<qint64> mode = number(fields[3], 8); mode && *mode <= 07777)
            entry.mode = int(*mode);
        entry.owner = number(fields[4], 10);
        entry.group = number(fields[5], 10);
        tree.insert(fields[6].toString(), entry);
    }
    return tree;
}
