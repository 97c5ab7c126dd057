/*
 * Holds the client program paths in function-local statics, which the setters replace for the
 * whole process, and turns file paths into ssh option values. Until a setter runs, the built-in
 * defaults apply. controlPathError() checks length first, then uses pathOption() as its test, so a
 * path it passes can also be written as an option.
 */
#include "platform/OpenSSH.h"

#include <QCoreApplication>
#include <QFile>

namespace {
// The translation context of this file's texts.
struct Messages {
    Q_DECLARE_TR_FUNCTIONS(OpenSSH)
};

QString &sshProgram()
{
    static QString program = QStringLiteral("/usr/bin/ssh");
    return program;
}
QString &sftpProgram()
{
    static QString program = QStringLiteral("/usr/bin/sftp");
    return program;
}
std::optional<QString> &askpassProgram()
{
    static std::optional<QString> program;
    return program;
}
} // namespace

QString OpenSSH::ssh()
{
    return sshProgram();
}

QString OpenSSH::sftp()
{
    return sftpProgram();
}

void OpenSSH::setPrograms(const QString &ssh, const QString &sftp)
{
    sshProgram() = ssh;
    sftpProgram() = sftp;
}

QString OpenSSH::askpass()
{
    // Looked up on each call, since applicationFilePath() needs the QCoreApplication object to
    // exist.
    return askpassProgram().value_or(QCoreApplication::applicationFilePath());
}

void OpenSSH::setAskpass(const QString &program)
{
    askpassProgram() = program;
}

std::optional<QString> OpenSSH::pathOption(const QString &path)
{
    // ssh has no escape for `${`; a double quote is refused alike rather than given an
    // escape of its own.
    if (path.contains(QLatin1Char('"')) || path.contains(QLatin1String("${")))
        return std::nullopt;
    QString value;
    value.reserve(path.size() + 2);
    // Only a leading # forces quotes; a#b stays bare.
    bool quote = path.startsWith(QLatin1Char('#'));
    for (const QChar c : path) {
        // The character is appended again below, which doubles these two: /a b/50% becomes "/a
        // b/50%%".
        if (c == QLatin1Char('%') || c == QLatin1Char('\\'))
            value += c; // "%%" is a literal percent sign, "\\" a literal backslash
        else if (c.isSpace() || c == QLatin1Char('\''))
            quote = true;
        value += c;
    }
    if (quote)
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

QString OpenSSH::controlPathError(const QString &path)
{
    // Counted in encoded bytes, not characters: 90 pass, since 90 + 1 + 16 makes 107.
    const qsizetype bytes = QFile::encodeName(path).size();
    if (bytes > maxControlPathBytes)
        return Messages::tr("The control socket path %1 is %2 bytes long; ssh accepts at most "
                            "%3.")
            .arg(path)
            .arg(bytes)
            .arg(maxControlPathBytes);
    if (!pathOption(path))
        return Messages::tr("The control socket path %1 holds characters that ssh would read "
                            "as something else (a double quote or \"${\").")
            .arg(path);
    return {};
}
