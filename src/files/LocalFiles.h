#pragma once

#include <QStringList>

class QMimeData;

// Local files on the clipboard or in a drag, as file managers write and read them: file:
// URLs (text/uri-list), GNOME's "x-special/gnome-copied-files" (a "copy" or "cut" line, then
// the URLs), and the paths as plain text for everything else.
namespace LocalFiles {

inline constexpr char GnomeCopiedFiles[] = "x-special/gnome-copied-files";

// The local paths data holds, in order: its URLs, else the URLs of a GNOME copy or cut (a cut
// is taken as a copy: nothing here removes the originals). Only local file: URLs count; any
// other or broken URL is left out and the rest are kept. Existence is not checked.
QStringList read(const QMimeData *data);

// Writes paths into data under all three formats, as a copy.
void write(QMimeData &data, const QStringList &paths);

} // namespace LocalFiles
