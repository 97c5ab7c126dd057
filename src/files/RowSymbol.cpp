#include "files/RowSymbol.h"

RowSymbol RowSymbol::of(const RemoteFile &row)
{
    // The local list gives a link to a folder the folder's kind; only the flag tells it apart.
    if (row.folderLink)
        return {QStringLiteral("folder.fill"), true, true};
    if (row.kind == RemoteFile::Kind::Folder)
        return {QStringLiteral("folder.fill"), true, false};
    if (row.kind == RemoteFile::Kind::Link)
        return {QStringLiteral("arrow.up.forward.square"), false, false};
    return {QStringLiteral("doc"), false, false};
}
