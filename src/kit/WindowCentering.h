#pragma once

#include <QPoint>
#include <QRectF>
#include <QSizeF>

// Where a window goes to sit in the middle of a screen's free area (without panels and
// docks): the top-left corner of its frame, each coordinate rounded to a whole pixel with
// halves rounded away from zero.
namespace WindowCentering {
QPoint origin(const QRectF &available, const QSizeF &frame);
} // namespace WindowCentering
