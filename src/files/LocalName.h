#pragma once

#include <QString>

// Whether a name from a server may become the name of a local file or folder. Downloads,
// drops, sync and external editing all ask here before anything is written under a server's
// name, and refuse with refusal() otherwise.
namespace LocalName {

// True unless the name is empty, "." or "..", holds a "/", or holds a control character (C0,
// DEL or C1), which would make the local name misleading in a file manager or a terminal.
// Bytes that are not UTF-8 are fine: they are carried as RemoteText's escaped code units and
// written back as the same bytes.
bool allowed(const QString &name);

// "Quillmere can't save “name” under that name here."
QString refusal(const QString &name);

} // namespace LocalName
