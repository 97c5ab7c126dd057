#pragma once

#include "remote/RemoteFile.h"

#include <QString>

// The icon of a row in a file list, by the row's kind: folders, and links to folders, are drawn
// in the accent colour, everything else in the secondary colour; a link to a folder carries the
// link badge, so that it reads as a folder yet not as one of this folder's own.
struct RowSymbol {
    // A name of the symbol map.
    QString symbol;
    bool accent = false;
    bool linkBadge = false;

    bool operator==(const RowSymbol &) const = default;

    static RowSymbol of(const RemoteFile &row);
};
