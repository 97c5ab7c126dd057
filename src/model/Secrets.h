#pragma once

#include "platform/Failure.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace QCoro {
template <typename T> class Task;
}

// Resolves the password references that servers and the store keep, at the moment a secret
// is needed: "keychain://name" from the desktop keyring, "bw://item" through Bitwarden's
// `bw`, and anything else (normally "op://…") through 1Password's `op`. Also unlocks
// Bitwarden and recognises password prompts. The owner confirmation shows a dialog and so
// lives with the widgets (ui/ConfirmOwner.h).
//
// Holds no state. Secrets are read anew every time and are never cached, logged or written
// anywhere; the only thing kept between reads is the Bitwarden session key, which the caller
// keeps in memory (HostStore::bitwardenSession) and hands back to read().
namespace Secrets {

// Every failure here carries one localized message, the text an alert shows.
class Failure : public ::Failure {
public:
    using ::Failure::Failure;
};

// The install hint for each tool, named when the tool is missing.
QHash<QString, QString> install();

// The folders searched for the tools, in order, before PATH; the tools run with a PATH that
// begins with them.
QStringList toolFolders();
// Puts other folders in their place (tests put script stand-ins of the tools first).
void setToolFolders(const QStringList &folders);

// The secret a reference stands for, exactly as the source gives it (nothing trimmed).
// The keyring is read on its own queue and the tools run as child processes that are
// awaited; the caller's thread stays free.
// A "bw://" reference needs the session key from bitwardenUnlock(). Every buffer of ours
// that held the secret on the way is overwritten; the text returned is the caller's to
// overwrite (Secure::wipe) once used.
QCoro::Task<QString> read(QString reference, std::optional<QString> bitwardenSession);

// Unlocks Bitwarden with the master password and returns the session key. The master
// password reaches `bw` through its environment, never on a command line, and is
// overwritten when the unlock ends; moved in (std::move), it leaves no copy of the caller's
// behind. The environment block QProcess builds for the child is Qt's and is not overwritten.
QCoro::Task<QString> bitwardenUnlock(QString masterPassword);

// Whether one line of terminal text reads as a password prompt ("Password:",
// "[sudo] password for alice:", "Enter passphrase for key …:"), and not as a shell or
// program prompt with the word typed after it.
bool isPasswordPrompt(const QString &line);

} // namespace Secrets
