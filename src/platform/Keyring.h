#pragma once

#include "platform/Failure.h"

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

// The store's refusal: its own message where it gives one, and its error code.
class Failure : public ::Failure {
public:
    Failure(const QString &message, int code);
    int code() const { return m_code; }

private:
    int m_code;
};

// The secret of the first item, of any schema and any other attributes, whose attribute
// `attribute` equals `value`; nothing when no item matches. A locked item is unlocked the
// way the desktop does it (its prompt); when it stays locked, or the store cannot be
// reached, Failure. The secret's bytes are the caller's alone, to overwrite
// (Secure::wipe) once used.
QCoro::Task<std::optional<QByteArray>> lookup(QString attribute, QString value);

} // namespace Keyring
