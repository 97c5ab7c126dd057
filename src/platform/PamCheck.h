#pragma once

#include "platform/SecurityFailure.h"

#include <QByteArray>
#include <QString>

namespace QCoro {
template <typename T> class Task;
}

// Checks a user's login password through PAM, as screen lockers do: the confirmation that the
// person at the computer is the logged-in user. A process that is not root can check only
// the password of the user it runs as (PAM's helper refuses anyone else).
namespace PamCheck {

// The PAM service the check runs under. Debian always has it; its authentication stack is
// the system's login password (and the delay after a wrong one).
QString service();

// The name of the user this process runs as.
QString currentUser();

// Completes when `password` (UTF-8) is the login password of `user`; otherwise SecurityFailure
// with PAM's own message, such as "Authentication failure" (Refused) for a wrong password. The
// check blocks (PAM waits a few seconds after a wrong password), so it runs on a queue of its
// own ("app.quillmere.pam") and the caller's thread stays free. The check overwrites the
// password's bytes when it ends; a caller that moves the password in (std::move) keeps no
// copy of its own, so nothing of it stays behind.
QCoro::Task<void> authenticate(QString user, QByteArray password);

} // namespace PamCheck
