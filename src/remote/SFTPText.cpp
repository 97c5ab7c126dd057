/*
 * Turns strings into the text sftp and ssh read, and reads what sftp prints back into values. The
 * functions keep no state between calls, and where text can't be read or written they mostly
 * return nothing instead of a guess. Names go out through escape() or escapeForListing() and come
 * back through decodedName(), which shares its rule for escaped bytes with rendered(). The output
 * readers work on text that may hold many lines: progress() and failure() search from the end for
 * the newest one, while workingDirectory() looks for the first echo. permissions() and mode() are
 * inverses over the twelve permission bits.
 */
#include "remote/SFTPText.h"

#include "model/Host.h"
#include "platform/Text.h"
#include "remote/LocalPaths.h"
#include "remote/RemoteOperations.h"
#include "remote/RemoteText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// `path` without its last component; "/" when nothing is left.
QString parentPath(const QString &path)
{
    // Drops trailing slashes, then the last component, then the whole run of slashes before it:
    // "/a//b/" has its end moved to 5, the slash found at 3 and the cut made at 2, which gives
    // "/a".
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == u'/')
        --end;
    if (end == 0)
        return QStringLiteral("/");
    // end is at least 1 here. A start of -1 would make lastIndexOf search from the last character
    // instead.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'), end - 1);
    // A relative name ends at "/" as well, so a loop that climbs with this function reaches the
    // root from any path.
    if (slash < 0)
        return QStringLiteral("/");
    qsizetype cut = slash;
    while (cut > 0 && path.at(cut - 1) == u'/')
        --cut;
    return cut == 0 ? QStringLiteral("/") : path.left(cut);
}

// The texts of this file.
struct SFTPTexts {
    Q_DECLARE_TR_FUNCTIONS(SFTP)
};

// A name split as a path's last component is: the extension is what follows the last dot,
// unless that dot leads the name or ends it.
struct NameParts {
    QString base;
    QString extension;
};

NameParts nameParts(const QString &name)
{
    // "archive.tar.gz" gives "archive.tar" and "gz", while ".profile" and "notes." stay whole with
    // an empty extension. The test for 0 or less also covers a name without a dot, where the index
    // is -1.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return {name, {}};
    return {name.left(dot), name.mid(dot + 1)};
}

QString withExtension(const QString &base, const QString &extension)
{
    // An empty extension adds no dot, so joining the parts of nameParts() gives back the name it
    // split.
    return extension.isEmpty() ? base : base + QLatin1Char('.') + extension;
}

// sftp writes an octal escape instead of these bytes.
bool sftpEscapes(unsigned value)
{
    // rendered() and decodedName() both ask this, so that one undoes only what the other writes.
    // Tab, LF and CR are left as themselves.
    return (value < 0x20 && value != '\t' && value != '\n' && value != '\r') || value == 0x7F ||
           value >= 0x80;
}

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

void appendOctal(QString &out, unsigned char byte)
{
    out.append(QLatin1Char('\\'));
    // Three digits are written even for small values, as decodedName() expects: 0xE9 is 233, whose
    // digits are 3, 5 and 1, so it becomes "\351". The top digit is at most 3 because a byte has
    // only two bits left above the lower six.
    out.append(QLatin1Char(char('0' + (byte >> 6))));
    out.append(QLatin1Char(char('0' + ((byte >> 3) & 7))));
    out.append(QLatin1Char(char('0' + (byte & 7))));
}

// Characters a UTF-8 terminal cannot show as themselves.
bool unprintable(char32_t c)
{
    // Whether a code point is assigned depends on the Unicode tables of the Qt in use, so a newer
    // character can be escaped under one Qt and shown under another.
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

const QString workingDirectoryPrefix = QStringLiteral("Remote working directory: ");

} // namespace

std::optional<SFTP::Progress> SFTP::progress(const QString &text)
{
    // The name is greedy, so the fields are read from the right end of a redraw: a name that
    // itself looks like a meter cannot shift them. sftp cuts each redraw at the terminal's
    // width in bytes, so a name of multi-byte characters can cut the end of "ETA" off; a name
    // that fills the width leaves no fields at all.
    static const QRegularExpression meter(QStringLiteral(
        "^(.*\\S)\\s+(\\d{1,3})%\\s+(\\d\\S*)\\s+(\\S+)/s(?:\\s+(\\S+)\\s+E(?:TA|T?$))?"));
    // Only the speed may have a fraction; an amount is whole digits, so that it can be shifted as
    // an integer without rounding.
    static const QRegularExpression speed(QStringLiteral("^([\\d.]+)([KMGTPE]?)B?$"));
    static const QRegularExpression amount(QStringLiteral("^(\\d+)([KMGTPE]?)B?$"));
    static const QString units = QStringLiteral("KMGTPE");

    // Goes from the newest redraw to the oldest. One whose fields were cut off doesn't match and
    // the search falls back to the redraw before it.
    const QStringList lines = Text::splitBy(text, Text::isLineBreak);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QString shown = RemoteText::shown(*line);
        const QRegularExpressionMatch match = meter.match(shown);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const int percent = match.capturedView(2).toInt(&ok);
        if (!ok)
            continue;
        Progress progress;
        // The pattern lets three digits through, so the cap keeps the fraction within 0 to 1.
        progress.fraction = std::min(percent, 100) / 100.0;
        // The name is cut from the raw line at positions found in the shown one, so the two must
        // have the same length and the same character at each index.
        progress.file = line->mid(match.capturedStart(1), match.capturedLength(1));
        // A power of 1024 by the unit's letter: none, K, M, G, T, P or E.
        const auto scale = [](QStringView letter) {
            // Gives the number of bits to shift, ten for each step in the unit list: none is 0, K
            // is 10, M is 20 and E is 60.
            return letter.isEmpty() ? 0 : int(10 * (units.indexOf(letter) + 1));
        };
        const QRegularExpressionMatch moved = amount.match(match.capturedView(3));
        if (moved.hasMatch()) {
            bool number = false;
            const qint64 value = moved.capturedView(1).toLongLong(&number);
            const int shift = scale(moved.capturedView(2));
            // The limit is shifted down instead of the value up, because the product could
            // overflow. "1536KB" gives 1536 << 10, or 1572864; for E the limit is 7, so "9EB"
            // leaves the amount absent.
            if (number && value <= (std::numeric_limits<qint64>::max() >> shift))
                progress.transferred = value << shift;
        }
        const QRegularExpressionMatch rate = speed.match(match.capturedView(4));
        if (rate.hasMatch()) {
            bool number = false;
            const double value = rate.capturedView(1).toDouble(&number);
            if (number)
                progress.bytesPerSecond = std::ldexp(value, scale(rate.capturedView(2)));
        }
        // Group 5 is set only when "ETA", or its cut-off start at the end of the line, follows the
        // time. A bare time without it is not taken as time left.
        if (match.hasCaptured(5) && !match.capturedView(5).contains(QLatin1Char('-')))
            progress.timeLeft = match.captured(5);
        return progress;
    }
    return std::nullopt;
}

std::optional<QString> SFTP::failure(const QString &text)
{
    // Searches backwards, since the line that explains a failure comes near the end. Blank lines,
    // prompts, meter lines and announcements are passed over; progress() is given the single line
    // to recognise a redraw.
    const QStringList lines = text.split(Text::lineBreaks());
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QString trimmed = Text::trimmedBlanks(*line);
        // sftp announces each file and folder of a recursive transfer; an error that came
        // just before its announcement is the one to tell.
        static constexpr QLatin1StringView announcements[] = {
            QLatin1StringView("Fetching "), QLatin1StringView("Retrieving "),
            QLatin1StringView("Uploading "), QLatin1StringView("Entering ")};
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("sftp>")) ||
            trimmed.startsWith(QLatin1String("Progress meter")) || progress(trimmed) ||
            std::any_of(std::begin(announcements), std::end(announcements),
                        [&trimmed](QLatin1StringView word) { return trimmed.startsWith(word); }))
            continue;
        return trimmed;
    }
    return std::nullopt;
}

std::optional<QString> SFTP::workingDirectory(const QString &text)
{
    // Names listed later in the same output can print lines of any form, so only the reply
    // to the echoed "pwd" counts, and sftp's lines end at LF (a CR may belong to the name).
    QStringList lines = text.split(QLatin1Char('\n'));
    // At most one CR goes from each line, so that CR LF reads like LF while a further CR stays
    // part of the name.
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // The whole line must equal the echo, so a longer line that merely contains it is not taken
    // for one.
    const qsizetype echo = lines.indexOf(QStringLiteral("sftp> pwd"));
    if (echo < 0 || echo + 1 >= lines.size())
        return std::nullopt;
    const QString &reply = lines.at(echo + 1);
    if (!reply.startsWith(workingDirectoryPrefix))
        return std::nullopt;
    // A folder name with a line break goes on in the next line, before the next echo.
    if (echo + 2 < lines.size()) {
        const QString &next = lines.at(echo + 2);
        // Output that ends in LF splits into a last empty piece: echo, reply and "" are three
        // lines, so echo + 3 equals the size and the reply stands. An empty line with more after
        // it is instead taken as part of a broken name.
        const bool last = echo + 3 == lines.size() && next.isEmpty();
        if (!last && !next.startsWith(QLatin1String("sftp> ")))
            return std::nullopt;
    }
    return decodedName(reply.mid(workingDirectoryPrefix.size()));
}

std::optional<QString> SFTP::escape(const QString &path)
{
    // A batch is read line by line, so a break inside the path would end the command there, quoted
    // or not.
    if (std::any_of(path.begin(), path.end(), Text::isLineBreak))
        return std::nullopt;
    QString out;
    out.reserve(path.size() + 2);
    out.append(QLatin1Char('"'));
    for (const QChar c : path) {
        switch (c.unicode()) {
        case '"':
        case '\\':
            out.append(QLatin1Char('\\'));
            out.append(c);
            break;
        // Closes the quotes, writes the escaped glob character and opens them again. The path
        // /a*b"c thus becomes "/a"\*"b\"c", where the inner quote is escaped in place.
        case '*':
        case '?':
        case '[':
        case ']':
            out.append(QLatin1String("\"\\"));
            out.append(c);
            out.append(QLatin1Char('"'));
            break;
        default:
            out.append(c);
        }
    }
    out.append(QLatin1Char('"'));
    return out;
}

std::optional<QString> SFTP::escapeForListing(const QString &path)
{
    // Braces are replaced after quoting, inside the quotes: /a{b} becomes "/a\{b}". escape() adds
    // no brace of its own, so each one found comes from the path. A refused path stays refused.
    std::optional<QString> quoted = escape(path);
    if (quoted)
        quoted->replace(QLatin1Char('{'), QLatin1String("\\{"));
    return quoted;
}

QString SFTP::rendered(const QString &name)
{
    QString out;
    out.reserve(name.size());
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = name.at(i).unicode();
        // A byte that was not UTF-8 stands in the string as a lone low surrogate: 0xDCFF gives
        // 0xFF and is written "\377". The low half of a proper pair doesn't get here, because the
        // step at the loop's end has skipped it.
        if (RemoteText::isEscapedByte(unit)) {
            appendOctal(out, static_cast<unsigned char>(unit - 0xDC00));
            continue;
        }
        char32_t value = unit;
        qsizetype length = 1;
        if (QChar::isHighSurrogate(unit) && i + 1 < size &&
            QChar::isLowSurrogate(name.at(i + 1).unicode())) {
            value = QChar::surrogateToUcs4(unit, name.at(i + 1).unicode());
            length = 2;
        }
        const QStringView character = QStringView(name).mid(i, length);
        // ASCII follows sftp's byte rule, which keeps tab, LF and CR; anything above it is judged
        // as a whole character.
        const bool escaped = value < 0x80 ? sftpEscapes(value) : unprintable(value);
        if (escaped) {
            // One character can give several escapes: U+0085 is a control character with the bytes
            // C2 85, so it becomes "\302\205".
            for (const char byte : RemoteText::encode(character))
                appendOctal(out, static_cast<unsigned char>(byte));
        } else {
            out.append(character);
        }
        i += length - 1;
    }
    return out;
}

QString SFTP::decodedName(const QString &printed)
{
    if (!printed.contains(QLatin1Char('\\')))
        return printed;
    // Works on bytes because a character may be spread over several escapes, and only the complete
    // sequence can be decoded: "\303\251" gives 195 and 169, which together are "é".
    const QByteArray bytes = RemoteText::encode(printed);
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The first digit stops at 3 so that the value fits a byte; "\377" is 255. With fewer than
        // three characters after it, the backslash is copied as it is.
        if (bytes.at(i) == '\\' && i + 3 < bytes.size() && bytes.at(i + 1) >= '0' &&
            bytes.at(i + 1) <= '3' && isOctal(bytes.at(i + 2)) && isOctal(bytes.at(i + 3))) {
            const unsigned value = unsigned(bytes.at(i + 1) - '0') * 64 +
                                   unsigned(bytes.at(i + 2) - '0') * 8 +
                                   unsigned(bytes.at(i + 3) - '0');
            // "\101" would be 65, the letter A, which sftp prints plainly, so those four
            // characters are kept as part of the name.
            if (sftpEscapes(value)) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(bytes.at(i));
    }
    return RemoteText::decode(out);
}

QString SFTP::destination(const Host &host)
{
    // Without brackets, sftp would take a colon of an IPv6 address as the start of a path. User
    // "root" and address "::1" give "root@[::1]".
    const QString address = host.address.contains(QLatin1Char(':'))
                                ? QLatin1Char('[') + host.address + QLatin1Char(']')
                                : host.address;
    return host.user.isEmpty() ? address : host.user + QLatin1Char('@') + address;
}

QString SFTP::absolute(const QString &path, const QString &home)
{
    return absoluteExact(
        Text::trimmedBy(path,
                        [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }),
        home);
}

QString SFTP::absoluteExact(const QString &path, const QString &home)
{
    // An empty path means the home folder too. Another user's form such as "~bob" is not expanded:
    // it falls through to the end and names an item in home.
    if (path.isEmpty() || path == QLatin1String("~"))
        return home;
    if (path.startsWith(QLatin1String("~/")))
        return RemoteOperations::joined(home, path.mid(2));
    if (path.startsWith(QLatin1Char('/')))
        return path;
    return RemoteOperations::joined(home, path);
}

QString SFTP::reportedFolder(const QString &folder, const QString &home)
{
    return folder.startsWith(QLatin1Char('/')) ? folder : absolute(folder, home);
}

QStringList SFTP::outermost(const QStringList &paths)
{
    // Looks each ancestor up in a set instead of comparing every pair of paths. The match is by
    // text, so the paths need the spelling parentPath() gives, without trailing slashes.
    const QSet<QString> all(paths.cbegin(), paths.cend());
    const QString root = QStringLiteral("/");
    QStringList result;
    for (const QString &path : paths) {
        bool inside = false;
        if (path != root) {
            QString ancestor = path;
            // The ancestor is looked up before the loop tests for the root, so "/" is checked as
            // well. With "/a" and "/a/b/c" given, the second climbs to "/a/b", then to "/a", which
            // is in the set, and is left out.
            do {
                ancestor = parentPath(ancestor);
                inside = all.contains(ancestor);
            } while (!inside && ancestor != root);
        }
        if (!inside)
            result.append(path);
    }
    return result;
}

QString SFTP::copyName(const QString &name, const QSet<QString> &taken)
{
    // The word goes before the extension so that the copy keeps its type: "a.txt" gives "a
    // copy.txt", and if that is taken, "a copy 2.txt". Numbering restarts from the original name
    // each time, so numbers don't pile up.
    const NameParts parts = nameParts(name);
    const QString word = QCoreApplication::translate("SFTP", "copy");
    const QString first = parts.base + QLatin1Char(' ') + word;
    QString candidate = withExtension(first, parts.extension);
    for (int number = 2; taken.contains(candidate); ++number)
        candidate =
            withExtension(first + QLatin1Char(' ') + QString::number(number), parts.extension);
    return candidate;
}

QString SFTP::unused(const QString &name, const QString &folder)
{
    const NameParts parts = nameParts(name);
    const QDir dir(folder);
    // By the name's exact bytes: a server name may hold bytes that are not UTF-8.
    const auto taken = [&dir](const QString &candidate) {
        return LocalPaths::exists(dir.filePath(candidate));
    };
    // The unchanged name is tried first, so numbering starts at 2: "a.txt", then "a 2.txt".
    QString candidate = name;
    for (int number = 2; taken(candidate); ++number)
        candidate =
            withExtension(parts.base + QLatin1Char(' ') + QString::number(number), parts.extension);
    return dir.filePath(candidate);
}

bool SFTP::validName(const QString &name)
{
    // Trimming serves the test alone, so that a name of blanks or ".. " is refused too. The
    // caller's string keeps its blanks.
    const QString trimmed = Text::trimmedBy(
        name, [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
    return !trimmed.isEmpty() && trimmed != QLatin1String(".") && trimmed != QLatin1String("..") &&
           !trimmed.contains(QLatin1Char('/')) &&
           std::none_of(trimmed.begin(), trimmed.end(), Text::isLineBreak);
}

std::optional<QString> SFTP::nameRefusal(const QString &name)
{
    if (validName(name))
        return std::nullopt;
    // The line break is looked for first, so a name with both a break and a slash is told about
    // the break.
    if (std::any_of(name.cbegin(), name.cend(), Text::isLineBreak))
        return SFTPTexts::tr("A name can't have a line break in it.");
    return SFTPTexts::tr("A name can't be empty or have a slash in it.");
}

std::optional<int> SFTP::permissions(const QString &mode)
{
    if (mode.size() < 9)
        return std::nullopt;
    // Counting from the right skips the type letter: "-rw-r--r--" and "rw-r--r--" both give 0644.
    const QString text = mode.right(9);
    int bits = 0;
    for (int i = 0; i < 9; ++i) {
        const QChar c = text.at(i);
        // The leftmost position is the owner's read bit, 1 << 8 or 0400, and the last is execute
        // for others, 1. A dash is accepted in any position and sets nothing.
        const int bit = 1 << (8 - i);
        if (c == QLatin1Char('-'))
            continue;
        switch (i % 3) {
        case 0:
            if (c != QLatin1Char('r'))
                return std::nullopt;
            bits |= bit;
            break;
        case 1:
            if (c != QLatin1Char('w'))
                return std::nullopt;
            bits |= bit;
            break;
        default: {
            const bool others = i == 8;
            // The execute position also carries setuid, setgid or the sticky bit. A small letter
            // means that bit together with execute, a capital the bit alone: "rwsr-xr-x" is 04755
            // and "rwSr--r--" is 04644.
            const int special = i == 2 ? 04000 : i == 5 ? 02000 : 01000;
            const QChar set = others ? QLatin1Char('t') : QLatin1Char('s');
            const QChar bare = others ? QLatin1Char('T') : QLatin1Char('S');
            if (c == QLatin1Char('x'))
                bits |= bit;
            else if (c == set)
                bits |= bit | special;
            else if (c == bare)
                bits |= special;
            else
                return std::nullopt;
        }
        }
    }
    return bits;
}

QString SFTP::mode(bool folder, bool link, int bits)
{
    // A folder takes precedence when both flags are set.
    QString out = folder ? QStringLiteral("d") : link ? QStringLiteral("l") : QStringLiteral("-");
    static const char letters[] = "rwx";
    for (int i = 0; i < 9; ++i) {
        const bool set = bits & (1 << (8 - i));
        if (i % 3 != 2) {
            out.append(set ? QLatin1Char(letters[i % 3]) : QLatin1Char('-'));
            continue;
        }
        const int special = i == 2 ? 04000 : i == 5 ? 02000 : 01000;
        if (bits & special) {
            const char letter = i == 8 ? 't' : 's';
            // The capital form tells that execute is missing, as permissions() reads it: 04644
            // gives "-rwSr--r--".
            out.append(QLatin1Char(set ? letter : char(letter - 'a' + 'A')));
        } else {
            out.append(set ? QLatin1Char('x') : QLatin1Char('-'));
        }
    }
    return out;
}

int SFTP::folderMode(int bits)
{
    // Each read bit moved down two places is the execute bit of the same class: 0640 keeps 0440 of
    // the mask, which becomes 0110, and the result is 0750.
    return bits | ((bits & 0444) >> 2);
}

QString SFTP::lineBreakRefusal()
{
    return SFTPTexts::tr("Quillmere can't open names with a line break.");
}
