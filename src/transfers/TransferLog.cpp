/*
 * Turns a finished, failed or stopped transfer into one line of text and appends it to the log.
 * write checks the setting, makes the folder when it is missing and opens the file, while line
 * builds the text from stamp for the time and cleaned for names and errors. Nothing is held
 * between calls: the file is opened and closed for each line.
 */
#include "transfers/TransferLog.h"

#include "platform/Defaults.h"
#include "transfers/TransferSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A text of a field: each run of tabs and line breaks becomes one space; every other control
// character and every byte that was not text (kept as a lone surrogate) becomes U+FFFD.
QString cleaned(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("[\\t\\r\\n]+"));
    // Done before the loop below, which would otherwise turn tabs and line breaks into U+FFFD:
    // "a\t\r\nb" becomes "a b".
    QString out = QString(text).replace(breaks, QStringLiteral(" "));
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        const char16_t code = c.unicode();
        const bool control = code < 0x20 || (code >= 0x7f && code <= 0x9f);
        // A proper pair is one character outside the basic plane, such as an emoji. Both halves
        // are skipped here, since the test below would replace each of them.
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (control || c.isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

// The local time with its zone as "+0100", "-0530" or "Z" (Qt's ISO form writes "+01:00").
QString stamp(const QDateTime &when)
{
    const QDateTime local = when.toLocalTime();
    QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    const int offset = local.offsetFromUtc();
    if (offset == 0)
        return text + QLatin1Char('Z');
    // The offset is in seconds and the sign is written separately: -19800 gives 330 minutes, then
    // 5 and 30, and so "-0530".
    const int minutes = qAbs(offset) / 60;
    text += offset < 0 ? QLatin1Char('-') : QLatin1Char('+');
    text += QStringLiteral("%1%2")
                .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return text;
}

} // namespace

QString TransferLog::filePath()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/Quillmere/Transfers.log");
}

QByteArray TransferLog::line(const Record &record, const QDateTime &when)
{
    const QString server = record.serverName.isEmpty() ? record.serverAddress : record.serverName;
    // The order here is the file's format. A missing error still gives an empty last field, so
    // such a line ends with a tab before its line feed.
    const QStringList fields{
        stamp(when),
        cleaned(server),
        record.upload ? QStringLiteral("upload") : QStringLiteral("download"),
        cleaned(record.name),
        record.size ? QString::number(*record.size) : QStringLiteral("-"),
        record.result,
        record.error ? cleaned(*record.error) : QString(),
    };
    return (fields.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8();
}

void TransferLog::write(const Defaults &settings, const Record &record)
{
    if (!settings.get(Settings::FilesLogTransfers))
        return;
    const QString path = filePath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder))
            return;
        // Only a folder made just now is narrowed to its owner; one that was there already keeps
        // its permissions.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Opened to append, never rewritten whole: another process may be appending too.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QByteArray text = line(record, QDateTime::currentDateTime());
    // The line goes out in a single call because O_APPEND seeks to the end for each write: in
    // pieces, another process's line could land in between.
    [[maybe_unused]] const ssize_t written = ::write(fd, text.constData(), size_t(text.size()));
    ::close(fd);
}
