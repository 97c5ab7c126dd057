#pragma once

class QByteArray;
class QString;

// Overwriting secrets (passwords, a Bitwarden master password or session key, a secret read
// from the keyring or a tool) before their memory goes back to the allocator, so that freed
// memory, and with it a later core file or swap, no longer holds them.
//
// Qt's containers share their data implicitly, and Qt keeps copies of its own that cannot
// be reached from here (a QLineEdit's text, QProcess's pipe buffers and environment block,
// QDBus messages). What this can do is overwrite a buffer we own:
// - When `secret` is the only owner of its data, that data is overwritten in place (with
//   explicit_bzero, which the compiler may not drop as a dead store).
// - When the data is shared with another container, overwriting it would change the other
//   one's value, and detaching first would make one more copy only to overwrite that. So the
//   shared data is left to its other owner (whose own wipe covers it) and `secret` lets go of
//   it. Holders of a secret therefore move it on (std::move) rather than copy it, so that
//   the last holder owns it alone.
// - Data not owned by any container (QByteArray::fromRawData) is never written to.
// In every case `secret` keeps its size and holds only zeros afterwards.
namespace Secure {

void wipe(QByteArray &secret);
void wipe(QString &secret);

} // namespace Secure
