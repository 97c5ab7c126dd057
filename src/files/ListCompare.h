#pragma once

#include <QHash>
#include <QString>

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

} // namespace ListCompare
