/*
 * Turns a saved server into the arguments for ssh, and converts it to and from JSON. sshOptions()
 * builds the options from the port, agent and key; sshArgs() adds connection sharing, the
 * destination and the startup command. The socket for sharing comes from controlPath(), which the
 * caller passes on to sshArgs(). connectionKey() reuses the same options to tell whether two hosts
 * would connect alike. Password entries hold references to password stores, which are checked and
 * titled here but not resolved.
 */
#include "model/Host.h"

#include "model/Json.h"
#include "platform/Logging.h"
#include "platform/OpenSSH.h"
#include "platform/RuntimeDir.h"
#include "platform/Text.h"
#include "platform/TildePath.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHashFunctions>
#include <algorithm>

namespace {

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

} // namespace

// --- Password -------------------------------------------------------------------------

Host::Password Host::Password::cleaned() const
{
    Password copy = *this;
    copy.name = name.trimmed();
    // Spaces and quotes go in any mix, so a reference pasted with quotes around it and a space
    // after them comes out bare.
    copy.ref = Text::trimmedBy(ref, [](QChar c) { return c.isSpace() || isQuote(c); });
    return copy;
}

// An empty list is valid.
bool Host::Password::allValid(const QList<Password> &passwords)
{
    return std::all_of(passwords.cbegin(), passwords.cend(),
                       [](const Password &password) { return password.isValid(); });
}

bool Host::Password::isValid() const
{
    const QString reference = cleaned().ref;
    if (reference.isEmpty())
        return true;
    const auto known = [&reference](QLatin1String prefix) {
        return reference.startsWith(prefix) && reference.size() > prefix.size();
    };
    return known(QLatin1String("op://")) || known(QLatin1String("keychain://")) ||
           known(QLatin1String("bw://"));
}

QString Host::Password::title() const
{
    if (!name.isEmpty())
        return name;
    if (ref.startsWith(QLatin1String("op://"))) {
        const QStringList pieces = ref.mid(5).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (pieces.size() > 2) {
            if (pieces.last() == QLatin1String("password"))
                return pieces.at(1);
            return pieces.at(1) + QStringLiteral(" \u2013 ") + pieces.last();
        }
        return ref;
    }
    const qsizetype scheme = ref.lastIndexOf(QLatin1String("://"));
    return scheme < 0 ? ref : ref.mid(scheme + 3);
}

// --- Host -----------------------------------------------------------------------------

const QList<Host::Agent> &Host::agents()
{
    // Each row has the key stored in a host's agent field, the title, and the socket paths
    // relative to the home folder, in the order agentSocket() tries them. The keys are in saved
    // hosts, so changing one leaves those hosts without a matching row.
    static const QList<Agent> table{
        {QString(), QT_TRANSLATE_NOOP("Host", "Default"), {}},
        {QStringLiteral("keychain"), QT_TRANSLATE_NOOP("Host", "Keyring"), {}},
        {QStringLiteral("1password"), "1Password", {QStringLiteral(".1password/agent.sock")}},
        {QStringLiteral("bitwarden"),
         "Bitwarden",
         {QStringLiteral(".bitwarden-ssh-agent.sock"),
          QStringLiteral("snap/bitwarden/current/.bitwarden-ssh-agent.sock"),
          QStringLiteral(".var/app/com.bitwarden.desktop/data/.bitwarden-ssh-agent.sock")}},
        // Secretive keeps keys in the Mac's secure enclave and has no Linux version.
        {QStringLiteral("secretive"), "Secretive", {}},
        {QStringLiteral("custom"), QT_TRANSLATE_NOOP("Host", "Custom agent"), {}},
    };
    return table;
}

QString Host::Agent::title() const
{
    // Names not marked for translation, such as "Bitwarden", come back unchanged when no
    // translation exists.
    return QCoreApplication::translate("Host", name);
}

QString Host::destination() const
{
    return user.isEmpty() ? address : user + QLatin1Char('@') + address;
}

// No value means that sshOptions() names no agent and ssh uses its own default. That is the result
// for an empty custom path, a row without sockets and a key that isn't in the table.
std::optional<QString> Host::agentSocket() const
{
    if (agent == QLatin1String("custom")) {
        if (agentPath.isEmpty())
            return std::nullopt;
        return TildePath::expand(agentPath);
    }
    for (const Agent &row : agents()) {
        if (row.key != agent)
            continue;
        if (row.sockets.isEmpty())
            return std::nullopt;
        const QDir home = QDir::home();
        for (const QString &candidate : row.sockets) {
            const QString path = home.filePath(candidate);
            if (QFileInfo::exists(path))
                return path;
        }
        // None of the sockets exists yet, for example because the agent isn't running. ssh is
        // still pointed at the first path instead of falling back to another agent.
        return home.filePath(row.sockets.first());
    }
    return std::nullopt;
}

QStringList Host::sshOptions(int keepAlive) const
{
    QStringList options;
    // ssh gives up after three unanswered probes: with a keepAlive of 20, after about 60 seconds.
    // Zero or less leaves both options out.
    if (keepAlive > 0)
        options << QStringLiteral("-o") << QStringLiteral("ServerAliveInterval=%1").arg(keepAlive)
                << QStringLiteral("-o") << QStringLiteral("ServerAliveCountMax=3");
    // Port 22 is not passed, so a Port line in the user's ssh configuration still applies to such
    // a host.
    if (port != 22)
        options << QStringLiteral("-p") << QString::number(port);
    if (const auto socket = agentSocket()) {
        // A path that can't be written as an option is only logged; the connection goes ahead
        // without IdentityAgent.
        if (const auto value = OpenSSH::pathOption(*socket))
            options << QStringLiteral("-o") << QStringLiteral("IdentityAgent=") + *value;
        else
            qCWarning(lcApp).noquote()
                << "Not passing the agent socket" << *socket
                << "to ssh: a double quote or \"${\" in it can't be written as an option.";
    }
    // OpenSSH on Linux has no keychain option: keys go to the desktop's agent.
    if (agent == QLatin1String("keychain"))
        options << QStringLiteral("-o") << QStringLiteral("AddKeysToAgent=yes");
    if (!keyPath.isEmpty())
        options << QStringLiteral("-i") << TildePath::expand(keyPath);
    return options;
}

// JoinOnly uses a master connection that is already there but never becomes one. The other mode
// becomes the master when there is none, and keeps it open for 60 seconds after the last session
// ends. An empty list means that the path can't be written as an option, and ssh then connects on
// its own.
QStringList Host::shared(const QString &controlPath, Sharing sharing)
{
    const auto value = OpenSSH::pathOption(controlPath);
    if (!value) {
        qCWarning(lcApp).noquote()
            << "No shared connection:" << OpenSSH::controlPathError(controlPath);
        return {};
    }
    if (sharing == Sharing::JoinOnly)
        return {QStringLiteral("-o"), QStringLiteral("ControlMaster=no"), QStringLiteral("-o"),
                QStringLiteral("ControlPath=") + *value};
    return {QStringLiteral("-o"), QStringLiteral("ControlMaster=auto"),
            QStringLiteral("-o"), QStringLiteral("ControlPath=") + *value,
            QStringLiteral("-o"), QStringLiteral("ControlPersist=60")};
}

QStringList Host::sshArgs(int keepAlive, const std::optional<QString> &controlPath,
                          Sharing sharing) const
{
    QStringList args = sshOptions(keepAlive);
    if (controlPath)
        args << shared(*controlPath, sharing);
    const QString command = startupCommand.trimmed();
    // Given a command, ssh asks for no terminal by default, and both the command and the login
    // shell after it need one.
    if (!command.isEmpty())
        args << QStringLiteral("-t");
    // Ends the options, so that a destination starting with "-" is not read as one. Options must
    // therefore be added before this line.
    args << QStringLiteral("--") << destination();
    if (!command.isEmpty())
        // A line break, not "; ", ends the command: it also ends a command that finishes
        // in ";" or "&" (where "; " would be a syntax error) or in a comment (which would
        // swallow the rest), so the login shell always follows.
        args << command + QStringLiteral("\nexec $SHELL -l");
    return args;
}

// Gives the socket path for one window and one server, or none when no folder can hold it. The
// name is the same on each call with the same window, destination and port, so later connections
// find the first one's socket. Folders given by the caller replace the runtime folders, and the
// first that fits wins.
std::optional<QString> Host::controlPath(const QUuid &window, const QStringList &folders,
                                         QString *whyNot) const
{
    const QByteArray text = (destination() + QLatin1Char(':') + QString::number(port)).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
    const QString windowText = window.toString(QUuid::WithoutBraces).toUpper().left(8);
    // Kept to 25 characters (4 + 8 + 1 + 12), because the system limits a socket path to about a
    // hundred bytes and the folder has to fit in as well. The window part keeps two windows on one
    // server apart.
    const QString name =
        QStringLiteral("/qm-") + windowText + QLatin1Char('-') + QString::fromLatin1(hash.left(12));

    QStringList reasons;
    // Both helpers note why a folder was refused, so that a failure can report every folder tried.
    const auto inFolder = [&](const QString &folder) -> std::optional<QString> {
        const QString path = folder + name;
        const QString error = OpenSSH::controlPathError(path);
        if (error.isEmpty())
            return path;
        reasons << error;
        return std::nullopt;
    };
    const auto inPrivate = [&](const RuntimeDir::Result &folder) -> std::optional<QString> {
        if (folder.path.isEmpty()) {
            reasons << folder.error;
            return std::nullopt;
        }
        return inFolder(folder.path);
    };

    std::optional<QString> path;
    if (folders.isEmpty()) {
        // The short folder is made only when the runtime folder can't hold the socket.
        path = inPrivate(RuntimeDir::get());
        if (!path)
            path = inPrivate(RuntimeDir::shortFolder());
    } else {
        for (const QString &folder : folders) {
            // An assignment, not a comparison: it keeps the path and stops at the first folder
            // that gives one.
            if ((path = inFolder(folder)))
                break;
        }
    }
    if (!path) {
        // No socket elsewhere: no shared connection.
        const QString reason = reasons.join(QLatin1Char(' '));
        qCWarning(lcApp).noquote() << "No shared connection:" << reason;
        // Written only on failure; after a success the caller's text is as it was.
        if (whyNot)
            *whyNot = reason;
    }
    return path;
}

// The keep-alive is passed as 0 so that changing it doesn't make a host look different. The last
// entry is there even when empty. The agent's socket is looked up on disk, so the key can change
// when a socket appears.
QStringList Host::connectionKey() const
{
    return sshOptions(0) << destination() << (filesAsRoot ? QStringLiteral("root") : QString());
}

// Reads "user@address:port", where user and port may be left out: "ann@box:2222" gives user "ann",
// address "box" and port 2222. Gives none for an empty text, a space inside it, a bad port or no
// address.
std::optional<Host> Host::quick(const QString &text)
{
    QString rest = Text::trimmedBlanks(text);
    if (rest.isEmpty())
        return std::nullopt;
    for (QChar c : rest) {
        if (c.isSpace())
            return std::nullopt;
    }
    Host host;
    // The last "@" divides the two, so a user name may contain one itself: "ann@corp@box" gives
    // user "ann@corp".
    const qsizetype at = rest.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        host.user = rest.left(at);
        rest = rest.mid(at + 1);
    }
    // Only a single colon marks a port. An IPv6 address such as "fe80::1" has more and is kept
    // whole, with the default port.
    if (rest.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        bool ok = false;
        const int port = rest.mid(colon + 1).toInt(&ok);
        // "box:" ends here too, as an empty text is no number.
        if (!ok || !portInRange(port))
            return std::nullopt;
        host.port = port;
        rest = rest.left(colon);
    }
    // ssh could take an address that starts with "-" for an option.
    if (rest.isEmpty() || rest.startsWith(QLatin1Char('-')))
        return std::nullopt;
    host.address = rest;
    return host;
}

bool Host::portInRange(int port)
{
    return port >= 1 && port <= 65535;
}

// Looks for the query anywhere in the name, address or user, whatever the letter case. A blank
// query matches every host, so an empty search field hides none.
bool Host::matches(const QString &query) const
{
    const QString q = Text::trimmedBlanks(query);
    if (q.isEmpty())
        return true;
    return name.contains(q, Qt::CaseInsensitive) || address.contains(q, Qt::CaseInsensitive) ||
           user.contains(q, Qt::CaseInsensitive);
}

size_t qHash(const Host::Password &password, size_t seed)
{
    return qHashMulti(seed, password.id, password.name, password.ref);
}

// Each password's hash seeds the next one, so their order counts. A field may be hashed only if
// equality compares it too, or equal hosts could get different hashes.
size_t qHash(const Host &host, size_t seed)
{
    size_t passwords = seed;
    for (const Host::Password &password : host.passwords)
        passwords = qHash(password, passwords);
    return qHashMulti(seed, host.id, host.name, host.user, host.address, host.port, host.keyPath,
                      host.agent, host.agentPath, host.startupCommand, passwords, host.color,
                      host.theme, host.group, host.filesAsRoot);
}

// --- JSON -----------------------------------------------------------------------------

QJsonObject toJson(const Host::Password &password)
{
    return {{QStringLiteral("id"), Json::fromUuid(password.id)},
            {QStringLiteral("name"), password.name},
            {QStringLiteral("ref"), password.ref}};
}

Host::Password passwordFromJson(const QJsonObject &object)
{
    Host::Password password;
    password.id = Json::uuid(object, QStringLiteral("id"));
    password.name = Json::string(object, QStringLiteral("name"));
    password.ref = Json::string(object, QStringLiteral("ref"));
    return password;
}

// hostFromJson() reads each of these keys back, so a new field has to be added in both places.
QJsonObject toJson(const Host &host)
{
    return {{QStringLiteral("id"), Json::fromUuid(host.id)},
            {QStringLiteral("name"), host.name},
            {QStringLiteral("user"), host.user},
            {QStringLiteral("address"), host.address},
            {QStringLiteral("port"), host.port},
            {QStringLiteral("keyPath"), host.keyPath},
            {QStringLiteral("agent"), host.agent},
            {QStringLiteral("agentPath"), host.agentPath},
            {QStringLiteral("startupCommand"), host.startupCommand},
            {QStringLiteral("passwords"),
             Json::encodeList(host.passwords, [](const auto &p) { return toJson(p); })},
            {QStringLiteral("color"), host.color},
            {QStringLiteral("theme"), host.theme},
            {QStringLiteral("group"), host.group},
            {QStringLiteral("filesAsRoot"), host.filesAsRoot}};
}

Host hostFromJson(const QJsonObject &object)
{
    using namespace Json;
    Host host;
    host.id = uuid(object, QStringLiteral("id"));
    host.name = string(object, QStringLiteral("name"));
    host.user = string(object, QStringLiteral("user"));
    host.address = string(object, QStringLiteral("address"));
    // Without the key the port keeps the default of a new host.
    if (const auto port = optionalValue(object, QStringLiteral("port"))) {
        const qint64 value = toInteger(*port, QStringLiteral("port"));
        // Checked while still 64 bits wide: 3000000000 is refused here instead of turning into
        // some other number as an int.
        if (value < INT_MIN || value > INT_MAX)
            throw DecodingError(QStringLiteral("\"port\" is out of range."));
        host.port = int(value);
    }
    host.keyPath = string(object, QStringLiteral("keyPath"));
    host.agent = string(object, QStringLiteral("agent"));
    host.agentPath = string(object, QStringLiteral("agentPath"));
    host.startupCommand = string(object, QStringLiteral("startupCommand"));
    if (const auto passwords = optionalValue(object, QStringLiteral("passwords")))
        host.passwords =
            decodeList<Host::Password>(toArray(*passwords, QStringLiteral("passwords")),
                                       QStringLiteral("passwords"), passwordFromJson);
    host.color = string(object, QStringLiteral("color"));
    host.theme = string(object, QStringLiteral("theme"));
    host.group = string(object, QStringLiteral("group"));
    if (const auto root = optionalValue(object, QStringLiteral("filesAsRoot")))
        host.filesAsRoot = toBool(*root, QStringLiteral("filesAsRoot"));

    // Keys of older releases, read but never written.
    const auto use1Password = optionalValue(object, QStringLiteral("use1Password"));
    const bool legacy1Password =
        use1Password && toBool(*use1Password, QStringLiteral("use1Password"));
    const auto passwordRef = optionalString(object, QStringLiteral("passwordRef"));
    // The old switch counts only when no agent is stored, so a newer choice is not overridden.
    if (host.agent.isEmpty() && legacy1Password)
        host.agent = QStringLiteral("1password");
    // The old single reference becomes the only entry of the list, but only if the list is empty.
    // Saving the host then writes it under "passwords".
    if (host.passwords.isEmpty() && passwordRef && !passwordRef->isEmpty()) {
        Host::Password reference;
        reference.ref = *passwordRef;
        host.passwords = {reference.cleaned()};
    }
    return host;
}
