#include "model/Secrets.h"

#include "platform/Keyring.h"
#include "platform/ProgramRunner.h"
#include "platform/Secure.h"
#include "platform/Text.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QStandardPaths>
#include <array>

namespace {

const QString KeychainPrefix = QStringLiteral("keychain://");
const QString BitwardenPrefix = QStringLiteral("bw://");

// `op` may wait for the 1Password app to approve the read, and `bw unlock` derives its key
// slowly; a tool that takes longer than this is ended and counts as failed.
constexpr int ToolTimeoutMs = 120000;
constexpr int StartTimeoutMs = 10000;

// The translation context of this file's texts.
struct Messages {
    Q_DECLARE_TR_FUNCTIONS(Secrets)
};

QStringList &folders()
{
    static QStringList list{QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin")};
    return list;
}

// The keyring may ask the user to unlock it first.
QCoro::Task<QString> keychain(QString name)
{
    // The attribute names of a password item and of an internet password item, in the
    // order they are tried; the first item found under either wins.
    const std::array attributes{QStringLiteral("service"), QStringLiteral("server")};
    for (const QString &attribute : attributes) {
        std::optional<QByteArray> secret;
        try {
            secret = co_await Keyring::lookup(attribute, name);
        } catch (const SecurityFailure &failure) {
            // A refusal ends the search at once: the next attribute is not tried.
            throw Secrets::Failure(failure.message());
        }
        if (secret) {
            QString text = QString::fromUtf8(*secret);
            Secure::wipe(*secret);
            co_return text;
        }
    }
    throw Secrets::Failure(Messages::tr("No keyring item found named \"%1\".").arg(name));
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

// Runs the tool to its end (or to the time limit) and returns what it printed. What it
// printed is overwritten here once turned into the text returned; the variables are the
// caller's to wipe.
QCoro::Task<QString> run(QString tool, QStringList arguments, QHash<QString, QString> variables,
                         QStringList folders)
{
    const QString program = findTool(tool, folders);
    if (program.isEmpty())
        throw Secrets::Failure(Messages::tr("%1 not found. Install it with: %2")
                                   .arg(tool, Secrets::install().value(tool, tool)));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString path = environment.value(QStringLiteral("PATH"));
    if (path.isEmpty())
        path = QStringLiteral("/usr/bin:/bin");
    environment.insert(QStringLiteral("PATH"), QStringList(folders + QStringList{path}).join(':'));
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        environment.insert(it.key(), it.value());

    // Standard input is /dev/null: a tool that asks a question fails at once.
    ProgramRunner::Options options;
    options.environment = environment;
    options.startTimeoutMs = StartTimeoutMs;
    options.finishTimeoutMs = ToolTimeoutMs;
    ProgramRunner::Result result;
    try {
        result = co_await ProgramRunner::run(program, arguments, options);
    } catch (const ProgramRunner::Failure &failure) {
        throw Secrets::Failure(failure.message());
    }
    QString output = QString::fromUtf8(result.output);
    Secure::wipe(result.output);
    if (result.timedOut || !result.succeeded() || output.isEmpty())
        Secure::wipe(output);
    if (result.timedOut)
        throw Secrets::Failure(Messages::tr("%1 did not answer in time.").arg(tool));
    const QString errors = QString::fromUtf8(result.errors);
    if (result.succeeded() && !output.isEmpty())
        co_return output;
    if (!errors.isEmpty())
        throw Secrets::Failure(errors);
    throw Secrets::Failure(Messages::tr("%1 returned no password.").arg(tool));
}

} // namespace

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
    if (reference.startsWith(KeychainPrefix))
        co_return co_await keychain(reference.mid(KeychainPrefix.size()));
    const QStringList searched = toolFolders();
    if (reference.startsWith(BitwardenPrefix)) {
        if (!bitwardenSession)
            throw Failure(Messages::tr("Bitwarden is locked."));
        // "--" ends bw's options: an item named like an option is still only an item.
        const QStringList arguments{QStringLiteral("get"), QStringLiteral("password"),
                                    QStringLiteral("--"), reference.mid(BitwardenPrefix.size())};
        const QHash<QString, QString> variables{{QStringLiteral("BW_SESSION"), *bitwardenSession}};
        co_return co_await run(QStringLiteral("bw"), arguments, variables, searched);
    }
    const QStringList arguments{QStringLiteral("read"), QStringLiteral("--no-newline"),
                                QStringLiteral("--"), reference};
    co_return co_await run(QStringLiteral("op"), arguments, {}, searched);
}

QCoro::Task<QString> Secrets::bitwardenUnlock(QString masterPassword)
{
    QStringList arguments{QStringLiteral("unlock"), QStringLiteral("--raw"),
                          QStringLiteral("--passwordenv"), QStringLiteral("BW_PASSWORD")};
    // Overwritten however the unlock ends, once the tool and its environment are gone. Only
    // our copy: a caller that keeps its own wipes that (or moves the password in).
    const auto wipe = qScopeGuard([&masterPassword] { Secure::wipe(masterPassword); });
    QHash<QString, QString> variables{{QStringLiteral("BW_PASSWORD"), masterPassword}};
    const QStringList searched = toolFolders();
    QString session =
        co_await run(QStringLiteral("bw"), std::move(arguments), std::move(variables), searched);
    co_return session;
}

bool Secrets::isPasswordPrompt(const QString &line)
{
    const QString text = Text::trimmedBlanks(line.toLower());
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
