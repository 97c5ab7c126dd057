#include "kit/DesktopEntry.h"

#include <QStringConverter>
#include <QStringList>

namespace DesktopEntry {

namespace {
const QLatin1StringView MainGroup{"[Desktop Entry]"};
} // namespace

QString execArgument(const QString &argument)
{
    QString quoted;
    quoted.reserve(argument.size() + 2);
    quoted += QLatin1Char('"');
    for (const QChar c : argument) {
        switch (c.unicode()) {
        case '"':
        case '`':
        case '$':
        case '\\':
            quoted += QLatin1Char('\\');
            quoted += c;
            break;
        case '%':
            quoted += QLatin1String("%%");
            break;
        default:
            quoted += c;
        }
    }
    quoted += QLatin1Char('"');
    return quoted;
}

QString escapedValue(const QString &value)
{
    QString written;
    written.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            written += QLatin1String("\\\\");
            break;
        case '\n':
            written += QLatin1String("\\n");
            break;
        case '\t':
            written += QLatin1String("\\t");
            break;
        case '\r':
            written += QLatin1String("\\r");
            break;
        default:
            written += c;
        }
    }
    // A leading space would be dropped by readers as space around the "=".
    if (written.startsWith(QLatin1Char(' ')))
        written.replace(0, 1, QLatin1String("\\s"));
    return written;
}

std::optional<QString> unescapedValue(const QString &written)
{
    QString value;
    value.reserve(written.size());
    for (qsizetype i = 0; i < written.size(); ++i) {
        const QChar c = written.at(i);
        if (c != QLatin1Char('\\')) {
            value += c;
            continue;
        }
        if (++i == written.size())
            return std::nullopt;
        switch (written.at(i).unicode()) {
        case '\\':
            value += QLatin1Char('\\');
            break;
        case 'n':
            value += QLatin1Char('\n');
            break;
        case 't':
            value += QLatin1Char('\t');
            break;
        case 'r':
            value += QLatin1Char('\r');
            break;
        case 's':
            value += QLatin1Char(' ');
            break;
        // Kept for the Exec quoting, which the launcher reads next (and for ';' in lists).
        case '"':
        case '`':
        case '$':
        case ';':
            value += QLatin1Char('\\');
            value += written.at(i);
            break;
        default:
            return std::nullopt;
        }
    }
    return value;
}

QString exec(const QString &executablePath)
{
    if (!executablePath.contains(QLatin1Char('%')))
        return execArgument(executablePath);
    // GLib and systemd's autostart generator look for the first program of the line before
    // they turn "%%" back into "%", so they would refuse the entry: no program has that
    // doubled path. The shell is the program here instead, and the path reaches it as its $0,
    // after the launcher has undone "%%"; the script runs nothing but that path.
    const QStringList arguments{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                QStringLiteral("exec \"$0\""), executablePath};
    QStringList quoted;
    for (const QString &argument : arguments)
        quoted.append(execArgument(argument));
    return quoted.join(QLatin1Char(' '));
}

QByteArray forExecutable(const QString &executablePath)
{
    QString text = QString(MainGroup) + QLatin1Char('\n');
    text += QLatin1String("Type=Application\n");
    text += QLatin1String("Name=Quillmere\n");
    text += QLatin1String("Exec=") + escapedValue(exec(executablePath)) + QLatin1Char('\n');
    // The icon of that name in the icon theme. The program sets the same name as its desktop
    // file name, by which Wayland taskbars match its windows to this entry; X11 taskbars
    // match them by their window class.
    text += QLatin1String("Icon=") + Id + QLatin1Char('\n');
    text += QLatin1String("Terminal=false\n");
    text += QLatin1String("StartupWMClass=") + WindowClass + QLatin1Char('\n');
    text += QLatin1String("Categories=Network;RemoteAccess;\n");
    return text.toUtf8();
}

std::optional<QHash<QString, QString>> read(const QByteArray &text)
{
    auto decode = QStringDecoder(QStringDecoder::Utf8);
    const QString decoded = decode(text);
    if (decode.hasError())
        return std::nullopt;

    QHash<QString, QString> keys;
    bool inMain = false;
    bool sawGroup = false;
    for (const QString &rawLine : decoded.split(QLatin1Char('\n'))) {
        const QString line = rawLine.endsWith(QLatin1Char('\r')) ? rawLine.chopped(1) : rawLine;
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            if (!trimmed.endsWith(QLatin1Char(']')))
                return std::nullopt;
            // The main group comes first and only once.
            if ((trimmed == MainGroup) == sawGroup)
                return std::nullopt;
            inMain = !sawGroup;
            sawGroup = true;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0 || !sawGroup)
            return std::nullopt;
        if (!inMain)
            continue;
        const QString key = line.left(equals).trimmed();
        if (key.isEmpty() || keys.contains(key))
            return std::nullopt;
        const std::optional<QString> value = unescapedValue(line.mid(equals + 1).trimmed());
        if (!value)
            return std::nullopt;
        keys.insert(key, *value);
    }
    if (!sawGroup)
        return std::nullopt;
    return keys;
}

} // namespace DesktopEntry
