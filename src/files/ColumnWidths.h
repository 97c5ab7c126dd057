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

// scaled(), then each width cut to its column's most.
QList<double> fitted(const QList<double> &wanted, const QList<double> &least,
                     const QList<double> &most, double total);

// One column's width for the width its content wants: never below least, never above most.
double clamped(double wanted, double least, double most);

// The width the visible columns may fill: the viewport's width less the inset on both sides
// and the spacing after each of `count` columns, rounded down, less one so that no horizontal
// scroll bar appears.
double windowTarget(double available, double inset, double spacing, int count);

} // namespace ColumnWidths
