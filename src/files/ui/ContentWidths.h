#pragma once

#include "files/FileListModel.h"
#include "files/ListCompare.h"

#include <QFont>
#include <QList>
#include <memory>

class QPaintDevice;
template <typename T> class QFuture;

// How wide the contents of a file table's columns are, measured over a snapshot of its rows:
// the widest name (with its indent, its icon and its compare mark), size, date, permissions,
// owner and group as the cells show them. A snapshot never changes, so a large one is
// measured off the main thread.
namespace ContentWidths {

// The indent of each level of the name column, as the table draws it.
constexpr int LevelIndent = 16;

// What is measured: the rows shown and their compare marks, in the table's fonts.
struct Rows {
    std::shared_ptr<const FileListModel::Shown> shown;
    ListCompare::Marks marks;
    // The cells' font, and the permissions column's.
    QFont font;
    QFont fixed;
};

// The content width of one column (FileListModel::Column) in whole pixels; 0 without rows.
// The fonts are measured for device (none: the screen's resolution).
int column(const Rows &rows, int column, const QPaintDevice *device);

// Every column's content width, by column, measured on the reading pool at a resolution of
// dpi: the fonts are made anew there from their descriptions, so that nothing of the main
// thread's fonts is touched.
QFuture<QList<int>> measuring(Rows rows, int dpi);

} // namespace ContentWidths
