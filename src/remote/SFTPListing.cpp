#include "remote/SFTPListing.h"

#include "platform/EpochSeconds.h"
#include "platform/Shell.h"
#include "remote/RemoteText.h"
#include "remote/SFTPText.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace {

constexpr int maximumColumns = 16;
constexpr qint64 dayOfTolerance = 86400;

const std::array<QLatin1String, 12> months = {
    QLatin1String("Jan"), QLatin1String("Feb"), QLatin1String("Mar"), QLatin1String("Apr"),
    QLatin1String("May"), QLatin1String("Jun"), QLatin1String("Jul"), QLatin1String("Aug"),
    QLatin1String("Sep"), QLatin1String("Oct"), QLatin1String("Nov"), QLatin1String("Dec")};

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool allDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), isDigit);
}

// Size, month, day and time-or-year.
bool isDate(QStringView size, QStringView month, QStringView day, QStringView last)
{
    if (size.isEmpty() || !allDigits(size))
        return false;
    if (month.isEmpty() ||
        !std::all_of(month.begin(), month.end(), [](QChar c) { return c.isLetter(); }))
        return false;
    if (day.isEmpty() || day.size() > 2 || !allDigits(day))
        return false;
    const qsizetype colon = last.indexOf(QLatin1Char(':'));
    if (colon >= 0 && last.indexOf(QLatin1Char(':'), colon + 1) < 0) {
        const QStringView hour = last.left(colon);
        const QStringView minute = last.mid(colon + 1);
        return !hour.isEmpty() && hour.size() <= 2 && allDigits(hour) && minute.size() == 2 &&
               allDigits(minute);
    }
    return last.size() == 4 && allDigits(last);
}

bool isModeType(QChar c)
{
    return QStringView(u"-dlpscb").contains(c);
}

bool isModePermission(QChar c)
{
    return QStringView(u"-rwxsStT").contains(c);
}

bool isMode(QStringView mode)
{
    return mode.size() == 10 && isModeType(mode.front()) &&
           std::all_of(mode.begin() + 1, mode.end(), isModePermission);
}

// What every date of one listing is read against: the time zone, the year and instant of
// now, and each day's offset from UTC once known. Converting to a zone is slow (with TZ
// unset, glibc reads /etc/localtime again each time), so a day is converted once and its
// times take its offset when it holds all day long.
class Clock {
public:
    Clock(const QDateTime &now, const QTimeZone &zone)
        : m_zone(zone), m_year(now.toTimeZone(zone).date().year()), m_now(now.toSecsSinceEpoch())
    {
    }

    int year() const { return m_year; }
    qint64 now() const { return m_now; }

    QDateTime at(int year, int month, int day, QTime time) const
    {
        const QDate date(year, month, day);
        if (!date.isValid() || !time.isValid())
            return {};
        if (const std::optional<int> offset = wholeDayOffset(date))
            return QDateTime(date, time, Qt::OffsetFromUTC, *offset);
        const QDateTime result(date, time, m_zone);
        return result.isValid() ? result : QDateTime();
    }

private:
    // The day's offset when it starts and ends at midnight with it and lasts 24 hours: no
    // change of offset falls inside it.
    std::optional<int> wholeDayOffset(QDate date) const
    {
        const qint64 key = date.toJulianDay();
        auto found = m_offsets.constFind(key);
        if (found == m_offsets.constEnd()) {
            const QDateTime start(date, QTime(0, 0), m_zone);
            const QDateTime end(date.addDays(1), QTime(0, 0), m_zone);
            std::optional<int> offset;
            if (start.isValid() && end.isValid() && start.time() == QTime(0, 0) &&
                end.time() == QTime(0, 0) && start.offsetFromUtc() == end.offsetFromUtc() &&
                start.secsTo(end) == 86400)
                offset = start.offsetFromUtc();
            found = m_offsets.insert(key, offset);
        }
        return *found;
    }

    QTimeZone m_zone;
    int m_year;
    qint64 m_now;
    mutable QHash<qint64, std::optional<int>> m_offsets;
};

QDateTime modified(QStringView monthText, QStringView dayText, QStringView last, const Clock &clock)
{
    const auto month = std::find(months.begin(), months.end(), monthText);
    if (month == months.end())
        return {};
    const int monthNumber = int(month - months.begin()) + 1;
    bool ok = false;
    const int day = dayText.toInt(&ok);
    if (!ok)
        return {};
    const qsizetype colon = last.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        const int year = last.toInt(&ok);
        return ok ? clock.at(year, monthNumber, day, QTime(0, 0)) : QDateTime();
    }
    bool hourOk = false;
    bool minuteOk = false;
    const QTime time(last.left(colon).toInt(&hourOk), last.mid(colon + 1).toInt(&minuteOk));
    if (!hourOk || !minuteOk)
        return {};
    const int year = clock.year();
    const QDateTime thisYear = clock.at(year, monthNumber, day, time);
    // Listed times lie within the year before now, with a day's tolerance for a server clock
    // that runs ahead.
    if (!thisYear.isValid() || thisYear.toSecsSinceEpoch() - clock.now() <= dayOfTolerance)
        return thisYear;
    return clock.at(year - 1, monthNumber, day, time);
}

// The last component of a path as sftp prints it in front of another folder's entries.
QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool isNamed(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
}

// sftp's lines: split at LF, each without the CR that a terminal adds before it. A piece after
// the last LF that is empty is no line.
QStringList sftpLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

const QString echo = QStringLiteral("sftp> ");

bool isListingCommand(const QString &command)
{
    const QStringView plain = QStringView(command).startsWith(QLatin1Char('-'))
                                  ? QStringView(command).mid(1)
                                  : QStringView(command);
    return plain == QLatin1String("ls") || plain.startsWith(QLatin1String("ls "));
}

// A long-listing line as a row; the rows of "." and ".." too when keepDots is set.
std::optional<RemoteFile> parsed(const QString &line, const Clock &clock, bool keepDots)
{
    std::array<QStringView, maximumColumns> columns;
    int taken = 0;
    const qsizetype size = line.size();
    qsizetype at = 0;
    qsizetype end = 0;
    const QStringView text(line);
    for (;;) {
        if (taken >= 8 &&
            isDate(columns[taken - 4], columns[taken - 3], columns[taken - 2], columns[taken - 1]))
            break;
        if (taken == maximumColumns)
            return std::nullopt;
        while (at < size && text[at] == QLatin1Char(' '))
            ++at;
        if (at == size)
            return std::nullopt;
        const qsizetype start = at;
        while (at < size && text[at] != QLatin1Char(' '))
            ++at;
        columns[taken++] = text.mid(start, at - start);
        end = at;
    }
    // One space, then the name as it stands.
    if (end + 1 >= size)
        return std::nullopt;
    const QString name = line.mid(end + 1);
    if (!isMode(columns[0]))
        return std::nullopt;
    bool ok = false;
    const qint64 fileSize = columns[taken - 4].toLongLong(&ok);
    if (!ok || name.isEmpty() || (!keepDots && !isNamed(name)))
        return std::nullopt;

    RemoteFile row;
    row.name = name;
    const QChar type = columns[0].front();
    row.kind = type == QLatin1Char('d')   ? RemoteFile::Kind::Folder
               : type == QLatin1Char('l') ? RemoteFile::Kind::Link
                                          : RemoteFile::Kind::File;
    row.size = fileSize;
    row.mode = columns[0].toString();
    // Owner and group sit between the link count and the size; names with spaces survive
    // when user and group are the same.
    const int between = taken - 6;
    if (between == 2) {
        row.owner = columns[2].toString();
        row.group = columns[3].toString();
    } else if (between % 2 == 0) {
        const int half = between / 2;
        bool halvesEqual = true;
        for (int i = 0; i < half && halvesEqual; ++i)
            halvesEqual = columns[2 + i] == columns[2 + half + i];
        if (halvesEqual) {
            QStringList words;
            for (int i = 0; i < half; ++i)
                words.append(columns[2 + i].toString());
            row.owner = words.join(QLatin1Char(' '));
            row.group = row.owner;
        }
    }
    const QStringView last = columns[taken - 1];
    row.modified = modified(columns[taken - 3], columns[taken - 2], last, clock);
    if (!row.modified.isValid())
        row.modified = RemoteFile::distantPast();
    row.dayOnly = !last.contains(QLatin1Char(':'));
    return row;
}

// The rows of one listing as sftp printed them, a name with a line feed put together again.
class RowReader {
public:
    explicit RowReader(const Clock &clock) : m_clock(&clock) {}

    // Takes one line; false when it is neither a row nor the rest of a row's name.
    bool add(const QString &line)
    {
        // The rows of "." and ".." end the name before them like any row; they are dropped
        // at the end.
        if (std::optional<RemoteFile> row = parsed(line, *m_clock, true)) {
            m_rows.append(std::move(*row));
            return true;
        }
        if (m_rows.isEmpty())
            return false;
        m_rows.last().name += QLatin1Char('\n') + line;
        return true;
    }

    // The rows with their names read back from sftp's escapes, without "." and "..", handed
    // over: the reader is empty afterwards.
    QList<RemoteFile> takeRows(bool lastComponentOnly)
    {
        QList<RemoteFile> rows;
        rows.reserve(m_rows.size());
        for (RemoteFile &row : m_rows) {
            if (lastComponentOnly) {
                // sftp prints a folder's path before its entries' names, never inside them: the
                // lines after a name's first belong to the name.
                const qsizetype lineFeed = row.name.indexOf(QLatin1Char('\n'));
                row.name = lineFeed < 0
                               ? lastComponent(row.name)
                               : lastComponent(row.name.left(lineFeed)) + row.name.mid(lineFeed);
            }
            row.name = SFTP::decodedName(row.name);
            if (isNamed(row.name))
                rows.append(std::move(row));
        }
        m_rows.clear();
        return rows;
    }

private:
    const Clock *m_clock;
    QList<RemoteFile> m_rows;
};

// The first record of the search's output: which form the rest has.
const QString SearchFind = QStringLiteral("find");
const QString SearchLs = QStringLiteral("ls");

// ls -l shows the time of day for the past six months (half of 365.2425 days), else the year.
constexpr qint64 SixMonthsMs = 31556952LL / 2 * 1000;

// The row named by a found path ("./" in front): its last component and the folder before it.
bool named(RemoteFile &row, QStringView found)
{
    QStringView path = found;
    if (path.startsWith(QLatin1String("./")))
        path = path.mid(2);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    row.name = path.mid(slash + 1).toString();
    row.parent = slash < 0 ? QString() : path.left(slash).toString();
    return isNamed(row.name);
}

// The date of a modification time as `ls -l` shows it in UTC: to the minute when it lies
// within the six months before now, else the day. A time out of range (not finite, or
// beyond any date) is an unknown one, as a date ls prints that does not read.
void setModified(RemoteFile &row, double seconds, double nowMs)
{
    const std::optional<qint64> whole = EpochSeconds::whole(seconds);
    const double ms = seconds * 1000;
    const bool recent = whole && ms > nowMs - double(SixMonthsMs) && ms < nowMs;
    const QDateTime when = whole ? QDateTime::fromSecsSinceEpoch(*whole, Qt::UTC) : QDateTime();
    const QTime time = when.time();
    row.dayOnly = !recent;
    row.modified =
        when.isValid()
            ? QDateTime(when.date(), recent ? QTime(time.hour(), time.minute()) : QTime(0, 0),
                        Qt::UTC)
            : RemoteFile::distantPast();
}

// GNU find's records: "MODE UID GID SIZE MTIME PATH".
QList<RemoteFile> foundRows(const QList<QStringView> &records, const QDateTime &now)
{
    const double nowMs = double(now.toMSecsSinceEpoch());
    constexpr int Fields = 5;
    QList<RemoteFile> rows;
    rows.reserve(records.size());
    for (const QStringView record : records) {
        std::array<QStringView, Fields> fields;
        qsizetype at = 0;
        int taken = 0;
        for (; taken < Fields; ++taken) {
            const qsizetype space = record.indexOf(QLatin1Char(' '), at);
            if (space < 0)
                break;
            fields[taken] = record.mid(at, space - at);
            at = space + 1;
        }
        if (taken < Fields || !isMode(fields[0]) || !allDigits(fields[1]) ||
            !allDigits(fields[2]) || fields[1].isEmpty() || fields[2].isEmpty())
            continue;
        bool sizeOk = false;
        bool timeOk = false;
        const qint64 size = fields[3].toLongLong(&sizeOk);
        // A number too large for a double reads as an infinity: out of range, not unreadable.
        const double seconds = fields[4].toDouble(&timeOk);
        RemoteFile row;
        if (!sizeOk || size < 0 || !(timeOk || std::isinf(seconds)) || !named(row, record.mid(at)))
            continue;
        const QChar type = fields[0].front();
        row.kind = type == QLatin1Char('d')   ? RemoteFile::Kind::Folder
                   : type == QLatin1Char('l') ? RemoteFile::Kind::Link
                                              : RemoteFile::Kind::File;
        row.size = size;
        row.mode = fields[0].toString();
        row.owner = fields[1].toString();
        row.group = fields[2].toString();
        setModified(row, seconds, nowMs);
        rows.append(std::move(row));
    }
    return rows;
}

// A path as `ls -q` may print it, for telling which path a line is about: only the printable
// ASCII characters, without "?" (what ls prints for any other byte).
QString printable(QStringView text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F && c != QLatin1Char('?'))
            kept.append(c);
    }
    return kept;
}

// Whether a line of `ls -ldnq` with that name is about the path.
bool fits(const QString &listedName, const QString &path, bool link)
{
    return listedName == path ||
           (link && listedName.startsWith(path) &&
            QStringView(listedName).mid(path.size()).startsWith(QLatin1String(" -> ")));
}

// Blocks of found paths, an empty record, and the text of one `ls -ldnq` of them. ls writes a
// line for each path that is still there, sorted by name (the bytes' order in the C locale),
// so each line goes to the next path in that order that it fits; a path without a line has
// gone since find saw it.
QList<RemoteFile> listedRows(const QList<QStringView> &records, const Clock &clock)
{
    QList<RemoteFile> rows;
    qsizetype at = 0;
    while (at < records.size()) {
        qsizetype end = at;
        while (end < records.size() && !records.at(end).isEmpty())
            ++end;
        if (end + 1 >= records.size())
            break;
        const QList<QStringView> paths = records.mid(at, end - at);
        const QStringView lines = records.at(end + 1);
        at = end + 2;

        QList<QByteArray> bytes;
        bytes.reserve(paths.size());
        for (const QStringView path : paths)
            bytes.append(RemoteText::encode(path));
        QList<qsizetype> order(paths.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&bytes](qsizetype a, qsizetype b) { return bytes.at(a) < bytes.at(b); });

        QList<std::optional<RemoteFile>> found(paths.size());
        qsizetype next = 0;
        for (const QStringView piece : lines.split(QLatin1Char('\n'))) {
            QString line = piece.toString();
            if (line.size() >= 12 && QStringView(u".+@").contains(line.at(10)))
                line.remove(10, 1);
            std::optional<RemoteFile> row = parsed(line, clock, false);
            if (!row)
                continue;
            const QString listedName = printable(row->name);
            const bool link = row->kind == RemoteFile::Kind::Link;
            qsizetype match = next;
            while (match < order.size() &&
                   !fits(listedName, printable(paths.at(order.at(match))), link))
                ++match;
            if (match == order.size())
                continue;
            next = match + 1;
            const qsizetype index = order.at(match);
            if (named(*row, paths.at(index)))
                found[index] = std::move(row);
        }
        for (std::optional<RemoteFile> &row : found) {
            if (row)
                rows.append(std::move(*row));
        }
    }
    return rows;
}

} // namespace

std::optional<RemoteFile> SFTP::file(const QString &line, const QDateTime &now,
                                     const QTimeZone &zone)
{
    return parsed(line, Clock(now, zone), false);
}

QList<RemoteFile> SFTP::listing(const QString &text, const QDateTime &now, const QTimeZone &zone)
{
    const Clock clock(now, zone);
    RowReader reader(clock);
    QList<RemoteFile> rows;
    for (const QString &line : sftpLines(text)) {
        if (line.startsWith(echo)) {
            rows.append(reader.takeRows(false));
            continue;
        }
        reader.add(line);
    }
    if (rows.isEmpty())
        return reader.takeRows(false);
    rows.append(reader.takeRows(false));
    return rows;
}

QList<SFTP::Listing> SFTP::listings(const QString &text, const QStringList &commands,
                                    const QDateTime &now, const QTimeZone &zone)
{
    QList<Listing> result(commands.size());
    if (commands.isEmpty())
        return result;
    const Clock clock(now, zone);
    QList<RowReader> readers(commands.size(), RowReader(clock));
    // sftp echoes a command the way it prints names.
    QStringList echoes;
    echoes.reserve(commands.size());
    for (const QString &command : commands)
        echoes.append(SFTP::rendered(command));
    qsizetype next = 0;
    for (const QString &line : sftpLines(text)) {
        if (line.startsWith(echo)) {
            const QStringView command = QStringView(line).mid(echo.size());
            if (next < echoes.size() && command == echoes.at(next)) {
                ++next;
                continue;
            }
            // An echo that is not the next command's: a name printed it, or printed the one
            // that was taken for an earlier command's. It stays a line of the output it stands
            // in: dropped, it would leave that name short of a line, and the line counted for
            // it would be taken from the name listed next.
            if (next > 0)
                result[next - 1].broken = true;
            const qsizetype earlier = echoes.indexOf(command.toString());
            if (earlier >= 0 && earlier < next) {
                result[earlier].broken = true;
                if (earlier > 0)
                    result[earlier - 1].broken = true;
            }
        }
        if (next == 0)
            continue;
        if (readers[next - 1].add(line))
            continue;
        result[next - 1].others.append(line);
        if (isListingCommand(commands.at(next - 1)))
            result[next - 1].broken = true;
    }
    for (qsizetype i = 0; i < commands.size(); ++i)
        result[i].files = readers[i].takeRows(true);
    return result;
}

namespace {

// The script that enters folder and prints the records of the paths that the find expression
// `found` selects, each piped through `first` (which may keep only the first of them).
QString foundScript(const QString &folder, const QString &found, const QString &first)
{
    // Without GNU find, one ls lists each batch that xargs makes of the paths, after them. -q
    // keeps every name on its line (a line break prints as "?"; BusyBox's ls has no -q and
    // always does so), and the variables that change what ls -l prints are cleared.
    const QString listed =
        QStringLiteral("q=$1; shift; [ $# -gt 0 ] || exit 0; printf '%s\\0' \"$@\"; printf "
                       "'\\0'; TZ=UTC0 ls \"-ldn$q\" -- \"$@\" 2>/dev/null; printf '\\0'");
    return QStringLiteral("cd -- ") + Shell::quoted(folder) +
           QStringLiteral(" || exit\nexport LC_ALL=C\n"
                          "if find . -prune -printf '' >/dev/null 2>&1; then\nprintf '") +
           SearchFind + QStringLiteral("\\0'\n") + found +
           QStringLiteral(" -printf '%M %U %G %s %T@ %p\\0' 2>/dev/null") + first +
           QStringLiteral("\nelse\nunset TIME_STYLE BLOCK_SIZE LS_BLOCK_SIZE QUOTING_STYLE "
                          "CLICOLOR_FORCE\nq=q; ls -dq . >/dev/null 2>&1 || q=\nprintf '") +
           SearchLs + QStringLiteral("\\0'\n") + found + QStringLiteral(" -print0 2>/dev/null") +
           first + QStringLiteral(" | xargs -0 sh -c ") + Shell::quoted(listed) +
           QStringLiteral(" sh \"$q\"\nfi");
}

} // namespace

QString SFTP::searchScript(const QString &folder, const QString &pattern, int limit)
{
    // Records end in NUL, which no name holds. A head without -z refuses it before reading
    // anything; then, as head counts lines, NUL and LF trade places around it (tr runs in the
    // C locale, where it takes any byte).
    const QString first = QStringLiteral(" | { head -z -n %1 2>/dev/null || { tr '\\n\\0' "
                                         "'\\0\\n' | head -n %1 | tr '\\n\\0' '\\0\\n'; }; }")
                              .arg(limit);
    return foundScript(folder, QStringLiteral("find . ! -path . -iname ") + Shell::quoted(pattern),
                       first);
}

QString SFTP::folderScript(const QString &folder)
{
    // Every entry of the folder, hidden ones too, and nothing below them.
    return foundScript(folder, QStringLiteral("find . ! -path . -prune"), QString());
}

QList<RemoteFile> SFTP::searchResults(const QString &output, const QDateTime &now)
{
    // Only whole records: each ends in a NUL.
    QList<QStringView> records;
    const QStringView text(output);
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype end = text.indexOf(QChar(0), at);
        if (end < 0)
            break;
        records.append(text.mid(at, end - at));
        at = end + 1;
    }
    if (records.isEmpty())
        return {};
    const QStringView form = records.takeFirst();
    if (form == SearchFind)
        return foundRows(records, now);
    // ls ran in UTC.
    if (form == SearchLs)
        return listedRows(records, Clock(now, QTimeZone::utc()));
    return {};
}
