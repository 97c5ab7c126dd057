#pragma once

#include <QString>
#include <optional>

// The names a download brought, checked where they arrived, before anything of them is placed
// where the user looks: the names checked before the transfer came from a listing, and the
// server may have renamed an item since, or a listing read without the server's shell may
// have read a name wrongly.
namespace ArrivedNames {

// Of everything below the local item (a folder's whole tree; nothing below a file), the
// first name that may not name a local item (LocalName::allowed); none when all may. Links
// are looked at, never followed. Blocking: call it off the main thread.
std::optional<QString> refused(const QString &item);

} // namespace ArrivedNames
