#pragma once

#include <QString>
#include <optional>

// Whether a name from a server may become the name of a local file or folder. Downloads,
// drops, sync and external editing all ask here before anything is written under a server's
// name, and refuse with refusal() otherwise.
namespace LocalName {

// True unless the name is empty, "." or "..", holds a "/", or holds a character that would
// make the local name misleading in a file manager or a terminal: a control character (C0,
// DEL or C1), a line or paragraph separator (U+2028, U+2029), a control of the text direction
// (U+061C, U+200E, U+200F, U+202A...U+202E, U+2066...U+2069), a character that shows nothing
// (the soft hyphen U+00AD, U+180E, the zero-width space U+200B, U+2060...U+2064, the
// deprecated format controls U+206A...U+206F, U+FEFF, U+FFF9...U+FFFB and a few more) or a
// filler that shows as a blank (U+115F, U+1160, U+2800, U+3164, U+FFA0), or a tag character
// (U+E0000...U+E007F, the language tag U+E0001 among them) outside the flag of a subdivision
// such as Scotland's. The joiners U+200C and U+200D are fine: Persian and Indic words and
// emoji sequences hold them. Bytes that are not UTF-8 are fine too: they are carried as
// RemoteText's escaped code units and written back as the same bytes.
bool allowed(const QString &name);

// Of a relative path, the first "/"-separated name that allowed() refuses; none when every
// one may name a local item.
std::optional<QString> refusedPart(const QString &path);

// "Quillmere can't save “name” under that name here.", with each character allowed() refuses
// written as its code (such as <U+001B>), so the message shows where the name has one and
// can't be changed by it.
QString refusal(const QString &name);

// The text with each character allowed() refuses written as its code (such as <U+0000>), as
// refusal() shows a name: the text shown can't be changed by what it holds.
QString coded(const QString &text);

// Whether a path holds a control character (C0, DEL or C1) or a line break: every system call
// sees a path cut short at a NUL, and a line break would end an sftp line. No path this
// application takes from the user or a server holds one.
bool hasControl(const QString &path);

} // namespace LocalName
