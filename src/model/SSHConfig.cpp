#include "model/SSHConfig.h"

#include "platform/Text.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <glob.h>
#include <utility>

namespace {

// OpenSSH follows includes this deep and no deeper.
constexpr int MaxIncludeDepth = 16;

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The file as UTF-8 text, or none when it is not a regular file, cannot be read or is not
// valid UTF-8. Only regular files are read: an "Include" that names a pipe or a device
// would otherwise block the import or read without end.
std::optional<QString> readText(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    // Stateless: a sequence cut off at the end of the file is an error too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// One line without its comment: a "#" outside double quotes that starts the line or follows
// a blank starts a comment; one glued to a word (key#1) is text.
QString uncommented(const QString &line)
{
    bool quoted = false;
    qsizetype end = line.size();
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == QLatin1Char('#') && !quoted && (i == 0 || isBlank(line.at(i - 1)))) {
            end = i;
            break;
        }
    }
    return Text::trimmedBy(line.left(end), isBlank);
}

// The lines of a text that still hold something once their comments are cut.
QStringList meaningfulLines(const QString &text)
{
    QStringList lines;
    for (const QString &line : Text::splitBy(text, Text::isLineBreak)) {
        const QString kept = uncommented(line);
        if (!kept.isEmpty())
            lines.append(kept);
    }
    return lines;
}

// A line split once at its first blank or "=" (empty pieces skipped): the lower-cased
// keyword and the untrimmed rest, or none unless the line gives exactly two pieces.
std::optional<std::pair<QString, QString>> keywordAndRest(const QString &line)
{
    const auto separator = [](QChar c) { return isBlank(c) || c == QLatin1Char('='); };
    qsizetype i = 0;
    while (i < line.size() && separator(line.at(i)))
        ++i;
    const qsizetype start = i;
    while (i < line.size() && !separator(line.at(i)))
        ++i;
    if (i >= line.size() || i + 1 >= line.size())
        return std::nullopt;
    return std::pair{line.mid(start, i - start).toLower(), line.mid(i + 1)};
}

bool isPattern(const QString &name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?')) ||
           name.contains(QLatin1Char('!'));
}

bool isPort(const QString &value, int *port)
{
    bool ok = false;
    const int number = value.toInt(&ok, 10);
    if (!ok || number < 1 || number > 65535)
        return false;
    *port = number;
    return true;
}

// The servers of one text, in order of their "Host" lines.
QList<Host> hostsFrom(const QString &text)
{
    QList<Host> hosts;
    QList<qsizetype> current;
    QSet<qsizetype> portDecided;
    for (const QString &line : meaningfulLines(text)) {
        const auto pair = keywordAndRest(line);
        if (!pair)
            continue;
        const QString &keyword = pair->first;
        const QString value = Text::trimmedBy(pair->second, [](QChar c) {
            return isBlank(c) || c == QLatin1Char('=') || c == QLatin1Char('"');
        });
        if (keyword == QLatin1String("host")) {
            current.clear();
            for (const QString &name : Text::splitBy(value, isBlank)) {
                if (isPattern(name))
                    continue;
                Host host;
                host.name = name;
                host.address = name;
                current.append(hosts.size());
                hosts.append(host);
            }
        } else if (keyword == QLatin1String("match")) {
            // What follows a Match line applies to the matched connections, not to a server.
            current.clear();
        } else if (keyword == QLatin1String("user")) {
            for (qsizetype index : std::as_const(current)) {
                if (hosts[index].user.isEmpty())
                    hosts[index].user = value;
            }
        } else if (keyword == QLatin1String("port")) {
            for (qsizetype index : std::as_const(current)) {
                if (portDecided.contains(index))
                    continue;
                // A first invalid port line still decides: later ones are ignored.
                portDecided.insert(index);
                int port = 22;
                if (isPort(value, &port))
                    hosts[index].port = port;
            }
        } else if (keyword == QLatin1String("identityfile")) {
            for (qsizetype index : std::as_const(current)) {
                if (hosts[index].keyPath.isEmpty())
                    hosts[index].keyPath = value;
            }
        } else if (keyword == QLatin1String("identityagent")) {
            for (qsizetype index : std::as_const(current)) {
                if (hosts[index].agent.isEmpty()) {
                    hosts[index].agent = QStringLiteral("custom");
                    hosts[index].agentPath = value;
                }
            }
        }
    }
    return hosts;
}

QStringList globbed(const QString &pattern)
{
    QStringList matches;
    glob_t found{};
    const QByteArray encoded = QFile::encodeName(pattern);
    if (::glob(encoded.constData(), 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i)
            matches.append(QFile::decodeName(found.gl_pathv[i]));
    }
    ::globfree(&found);
    return matches;
}

// The files named by the "Include" lines of one text, in order. Relative paths are taken
// from ~/.ssh, as OpenSSH does for the user's configuration.
QStringList includes(const QString &text, const QString &home)
{
    QStringList paths;
    for (const QString &line : meaningfulLines(text)) {
        const auto pair = keywordAndRest(line);
        if (!pair || pair->first != QLatin1String("include"))
            continue;
        for (const QString &piece : Text::splitBy(pair->second, isBlank)) {
            const QString pattern =
                Text::trimmedBy(piece, [](QChar c) { return c == QLatin1Char('"'); });
            QString path;
            if (pattern.startsWith(QLatin1String("~/")))
                path = home + pattern.mid(1);
            else if (!pattern.startsWith(QLatin1Char('/')))
                path = home + QStringLiteral("/.ssh/") + pattern;
            else
                path = pattern;
            paths.append(globbed(path));
        }
    }
    return paths;
}

struct Reader {
    QString home;
    QSet<QString> taken;
    QSet<QString> read;
    QList<Host> result;

    void take(const QString &text, int depth)
    {
        for (const Host &host : hostsFrom(text)) {
            if (taken.contains(host.address))
                continue;
            taken.insert(host.address);
            result.append(host);
        }
        if (depth >= MaxIncludeDepth)
            return;
        for (const QString &path : includes(text, home)) {
            if (read.contains(path))
                continue;
            read.insert(path);
            if (const auto included = readText(path))
                take(*included, depth + 1);
        }
    }
};

} // namespace

std::optional<QList<Host>> SSHConfig::hosts(const QString &file, const QString &home)
{
    const auto text = readText(file);
    if (!text)
        return std::nullopt;
    Reader reader;
    // "~/x" becomes <home>/x: without a trailing slash the paths stay single-slashed.
    reader.home = home.size() > 1 && home.endsWith(QLatin1Char('/')) ? home.chopped(1) : home;
    reader.read.insert(file);
    reader.take(*text, 0);
    return reader.result;
}
