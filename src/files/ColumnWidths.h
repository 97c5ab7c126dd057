#pragma once

#include <QList>

// The arithmetic of fitting a table's columns: how a width to fill is shared among columns
// that each want a width and may not go below their least one. No widgets: the table's column
// fitting calls it, tests drive it directly. Widths are device-independent pixels.
namespace ColumnWidths {

// The wanted widths scaled so that they share `total` in proportion to what each wants; a
// column whose share would fall below its least width keeps that width, and the others share
// what is left. The result can exceed `total` when the least widths alone do.
QList<double> scaled(const QList<double> &wanted, const QList<double> &least, double total);

// The widths the columns take in a list `available` wide, from the widths they have (in the
// order they show). The column at `fill` takes what the others leave, so that they fill the
// list exactly; when that is less than its least width, it keeps its least and the others give
// up width in proportion to theirs, none below its least. Only when the least widths alone do
// not fit do the widths add up to more than `available` (and the list scrolls). Whole pixels.
QList<int> filled(const QList<int> &widths, const QList<int> &least, qsizetype fill, int available);

// The widths after the user dragged the right edge of the column at `index` until it was
// `width` wide: the column after it gives or takes the difference, never going below its least
// width, so that the columns further right stay where they are.
QList<int> dragged(const QList<int> &widths, const QList<int> &least, qsizetype index, int width);

// One column's width for the width its content wants: never below least, never above most.
double clamped(double wanted, double least, double most);

} // namespace ColumnWidths
