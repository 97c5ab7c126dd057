#include "model/Secrets.h"

#include "model/Trim.h"
#include "platform/Detached.h"
#include "platform/Keyring.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <array>

namespace {

const QString KeychainPrefix = QStringLiteral("keychain://");
const QString BitwardenPrefix = QStringLiteral("bw://");

// `op` may wait for the 1Password app to approve the read, and `bw unlock` derives its key
// slowly; a tool that takes longer than this is ended and counts as failed.
constexpr int ToolTimeoutMs = 120000;
constexpr int StartTimeoutMs = 10000;
constexpr int KillTimeoutMs = 5000;

QString tr(const char *text)
{
    return QCoreApplication::translate("Secrets", text);
}

QStringList &folders()
{
    static QStringList list{QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin")};
    return list;
}

// Blocking: the keyring may ask the user to unlock it.
QString keychain(const QString &name)
{
    // The attribute names of a password item and of an internet password item, in the
    // order they are tried; the first item found under either wins.
    const std::array attributes{QStringLiteral("service"), QStringLiteral("server")};
    for (const QString &attribute : attributes) {
        std::optional<QByteArray> secret;
        try {
            secret = Keyring::lookup(attribute, name);
        } catch (const Keyring::Failure &failure) {
            // A refusal ends the search at once: the next attribute is not tried.
            if (failure.message().isEmpty())
                throw Secrets::Failure(tr("Keyring error %1.").arg(failure.code()));
            throw Secrets::Failure(failure.message());
        }
        if (secret)
            return QString::fromUtf8(*secret);
    }
    throw Secrets::Failure(tr("No keyring item found named \"%1\".").arg(name));
}

QString findTool(const QString &tool, const QStringList &folders)
{
    for (const QString &folder : folders) {
        const QFileInfo candidate(folder + QLatin1Char('/') + tool);
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(tool);
}

// Blocking: runs the tool to its end (or to the time limit) and returns what it printed.
QString run(const QString &tool, const QStringList &arguments,
            const QHash<QString, QString> &variables, const QStringList &folders)
{
    const QString program = findTool(tool, folders);
    if (program.isEmpty())
        throw Secrets::Failure(tr("%1 not found. Install it with: %2")
                                   .arg(tool, Secrets::install().value(tool, tool)));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString path = environment.value(QStringLiteral("PATH"));
    if (path.isEmpty())
        path = QStringLiteral("/usr/bin:/bin");
    environment.insert(QStringLiteral("PATH"), QStringList(folders + QStringList{path}).join(':'));
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        environment.insert(it.key(), it.value());

    QProcess process;
    process.setProcessEnvironment(environment);
    // Nothing to answer a question with: a tool that asks reads end-of-file and fails at once
    // instead of waiting for input that never comes.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(StartTimeoutMs)) {
        const QString error = process.errorString();
        process.kill();
        process.waitForFinished(KillTimeoutMs);
        throw Secrets::Failure(error);
    }
    // Both pipes are read while waiting, so much error output cannot stall the tool.
    if (!process.waitForFinished(ToolTimeoutMs)) {
        process.kill();
        process.waitForFinished(KillTimeoutMs);
        throw Secrets::Failure(tr("%1 did not answer in time.").arg(tool));
    }
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
        !output.isEmpty())
        return output;
    if (!errors.isEmpty())
        throw Secrets::Failure(errors);
    throw Secrets::Failure(tr("%1 returned no password.").arg(tool));
}

} // namespace

Secrets::Failure::Failure(const QString &message) : std::runtime_error(message.toStdString()) {}

QString Secrets::Failure::errorDescription() const
{
    return QString::fromStdString(what());
}

QHash<QString, QString> Secrets::install()
{
    return {
        {QStringLiteral("op"), QStringLiteral("sudo apt install 1password-cli")},
        {QStringLiteral("bw"), QStringLiteral("npm install -g @bitwarden/cli")},
    };
}

QStringList Secrets::toolFolders()
{
    return folders();
}

void Secrets::setToolFolders(const QStringList &list)
{
    folders() = list;
}

QCoro::Task<QString> Secrets::read(QString reference, std::optional<QString> bitwardenSession)
{
    if (reference.startsWith(KeychainPrefix)) {
        const QString name = reference.mid(KeychainPrefix.size());
        QFuture<QString> secret = detached([name] { return keychain(name); });
        co_return co_await secret;
    }
    // Taken on the calling thread, where tests set them.
    const QStringList searched = toolFolders();
    if (reference.startsWith(BitwardenPrefix)) {
        if (!bitwardenSession)
            throw Failure(tr("Bitwarden is locked."));
        // "--" ends bw's options: an item named like an option is still only an item.
        const QStringList arguments{QStringLiteral("get"), QStringLiteral("password"),
                                    QStringLiteral("--"), reference.mid(BitwardenPrefix.size())};
        const QHash<QString, QString> variables{{QStringLiteral("BW_SESSION"), *bitwardenSession}};
        QFuture<QString> secret = detached([arguments, variables, searched] {
            return run(QStringLiteral("bw"), arguments, variables, searched);
        });
        co_return co_await secret;
    }
    const QStringList arguments{QStringLiteral("read"), QStringLiteral("--no-newline"),
                                QStringLiteral("--"), reference};
    QFuture<QString> secret = detached(
        [arguments, searched] { return run(QStringLiteral("op"), arguments, {}, searched); });
    co_return co_await secret;
}

QCoro::Task<QString> Secrets::bitwardenUnlock(QString masterPassword)
{
    const QStringList arguments{QStringLiteral("unlock"), QStringLiteral("--raw"),
                                QStringLiteral("--passwordenv"), QStringLiteral("BW_PASSWORD")};
    const QHash<QString, QString> variables{{QStringLiteral("BW_PASSWORD"), masterPassword}};
    const QStringList searched = toolFolders();
    QFuture<QString> session = detached([arguments, variables, searched] {
        return run(QStringLiteral("bw"), arguments, variables, searched);
    });
    co_return co_await session;
}

bool Secrets::isPasswordPrompt(const QString &line)
{
    const QString text = trimmedBlanks(line.toLower());
    if (!text.endsWith(QLatin1Char(':')))
        return false;

    qsizetype word = -1;
    for (const char *needle : {"password", "passphrase", "wachtwoord"}) {
        const qsizetype at = text.indexOf(QLatin1String(needle));
        if (at >= 0 && (word < 0 || at < word))
            word = at;
    }
    if (word < 0)
        return false;
    // A shell or program prompt before the word means the word was typed, not asked.
    const QStringView before = text.left(word);
    for (const char *sign : {"$ ", "# ", "% ", "> "}) {
        if (before.contains(QLatin1String(sign)))
            return false;
    }
    return true;
}
