#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>

// The desktop's password store (the freedesktop Secret Service, through libsecret), as the
// product's password references need it: one item looked up by one attribute.
//
// The calls talk to the store synchronously over D-Bus and may wait for the user to unlock
// the keyring, so they are made off the main thread only.
namespace Keyring {

// The store's refusal: its own message where it gives one, and its error code.
class Failure : public std::runtime_error {
public:
    Failure(const QString &message, int code);
    QString message() const;
    int code() const { return m_code; }

private:
    int m_code;
};

// The secret of the first item, of any schema and any other attributes, whose attribute
// `attribute` equals `value`; nothing when no item matches. A locked item is unlocked the
// way the desktop does it (its prompt); when it stays locked, or the store cannot be
// reached, Failure.
std::optional<QByteArray> lookup(const QString &attribute, const QString &value);

} // namespace Keyring
