#pragma once

#include "platform/SecurityFailure.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace QCoro {
template <typename T> class Task;
}

// The desktop's password store (the freedesktop Secret Service, through libsecret), as the
// product's password references need it: one item looked up by one attribute.
//
// libsecret talks to the store synchronously over D-Bus and may wait for the user to unlock
// the keyring, so every call runs on the keyring's own queue ("app.quillmere.keyring"), one
// after the other, and never on the global thread pool or the caller's thread.
namespace Keyring {

// The secret of the first item, of any schema and any other attributes, whose attribute
// `attribute` equals `value`; nothing when no item matches. A locked item is unlocked the
// way the desktop does it (its prompt); when it stays locked (Locked), or the store cannot be
// reached (Unavailable) or refuses otherwise, SecurityFailure with the store's own message. The
// secret's bytes are the caller's alone, to overwrite
// (Secure::wipe) once used.
QCoro::Task<std::optional<QByteArray>> lookup(QString attribute, QString value);

} // namespace Keyring
