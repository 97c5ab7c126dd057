#include "files/TerminalRecognition.h"

#include "remote/RemoteText.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace {

// Only spaces and tabs: other white space in a title or a screen row is meaningful.
QString trimmedOfBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent-escapes decoded as remote text, so that bytes that are not UTF-8 stay as they were
// sent; none when an escape is malformed.
std::optional<QString> percentDecoded(const QString &text)
{
    const QByteArray encoded = RemoteText::encode(text);
    QByteArray bytes;
    bytes.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (encoded.at(i) != '%') {
            bytes.append(encoded.at(i));
            continue;
        }
        if (i + 2 >= encoded.size())
            return std::nullopt;
        const int high = hexValue(encoded.at(i + 1));
        const int low = hexValue(encoded.at(i + 2));
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    return RemoteText::decode(bytes);
}

// Server text may hold undecodable bytes, in which a regular expression finds nothing: the
// match runs on the shown copy of the same length, and the capture is cut from the original.
std::optional<QString> captured(const QRegularExpression &pattern, const QString &text)
{
    const QRegularExpressionMatch match = pattern.match(RemoteText::shown(text));
    if (!match.hasMatch())
        return std::nullopt;
    return text.mid(match.capturedStart(1), match.capturedLength(1));
}

qsizetype characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

const QRegularExpression &titleFolderPattern()
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[^@\\s]+@[^:\\s]+:\\s*(~|~/.*|/.*)")),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression &titleUserPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^([^@\\s]+)@[^:\\s]+:"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression &promptUserPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\[?([A-Za-z_][A-Za-z0-9_.-]*)@[^\\s:\\]]+"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

constexpr qsizetype maxPromptLength = 120;

} // namespace

std::optional<QString> SFTP::terminalFolder(const std::optional<QString> &reported,
                                            const std::optional<QString> &title)
{
    const QLatin1StringView scheme("file://");
    if (reported && reported->startsWith(scheme)) {
        const QString rest = reported->mid(scheme.size());
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        // The host part, empty or not, goes; without a path the title may still tell.
        if (slash >= 0) {
            const QString path = rest.mid(slash);
            return percentDecoded(path).value_or(path);
        }
    }
    if (reported && reported->startsWith(QLatin1Char('/')))
        return *reported;
    if (title) {
        if (std::optional<QString> folder = captured(titleFolderPattern(), trimmedOfBlanks(*title)))
            return folder;
    }
    return std::nullopt;
}

std::optional<QString> SFTP::terminalUser(const std::optional<QString> &title)
{
    if (!title)
        return std::nullopt;
    return captured(titleUserPattern(), trimmedOfBlanks(*title));
}

std::optional<QString> SFTP::promptUser(const QString &line)
{
    const QString trimmed = trimmedOfBlanks(line);
    if (trimmed.isEmpty())
        return std::nullopt;
    // Counted as the user sees characters; a short line can't be over the limit.
    if (trimmed.size() > maxPromptLength && characterCount(trimmed) > maxPromptLength)
        return std::nullopt;
    const QChar last = trimmed.back();
    if (last != u'#' && last != u'$' && last != u'%' && last != u'>')
        return std::nullopt;
    if (std::optional<QString> user = captured(promptUserPattern(), trimmed))
        return user;
    if (last == u'#')
        return QStringLiteral("root");
    return QString();
}
