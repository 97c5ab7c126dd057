#pragma once

#include <QHash>
#include <QList>
#include <QString>

struct RemoteFile;

// How a row of one file list stands against its namesake in the other list of the window.
namespace ListCompare {

enum class Mark {
    // The other list has no row of this name.
    Only,
    // This row is newer than its namesake.
    Newer,
    // The namesake has another size, or is of another kind.
    Differs,
};

// Marks of one list by row identifier; a row without an entry has no mark.
using Marks = QHash<QString, Mark>;

// The mark's help text, translated.
QString text(Mark mark);

// The marks of one list (its top-level rows and its expanded folders' rows by parent
// identifier) against the other list's. `server` and `otherServer` say which lists come from
// a server, whose dates are only good to the minute. A row inside a folder that the other
// list has not expanded gets no mark. Only values in, only values out, so that it can run
// off the main thread for large lists.
Marks marks(const QList<RemoteFile> &rows, const QHash<QString, QList<RemoteFile>> &children,
            bool server, const QList<RemoteFile> &otherRows,
            const QHash<QString, QList<RemoteFile>> &otherChildren, bool otherServer);

} // namespace ListCompare
