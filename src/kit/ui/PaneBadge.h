#pragma once

#include <QPixmap>

class QPainter;
class QRectF;
struct PaneIcon;

// The badge in front of a pane's name in a settings sidebar: a 20 by 20 rounded square filled
// with a gradient of the icon's colour, the icon's symbol on it in white, 12 by 12.
namespace PaneBadge {

constexpr int side = 20;
constexpr qreal cornerRadius = 5;
constexpr int symbolSide = 12;

// Draws the badge into `rect` (normally side by side). A symbol the map does not know leaves
// the square without one.
void paint(QPainter *painter, const QRectF &rect, const PaneIcon &icon);

// The badge alone, for a device pixel ratio.
QPixmap pixmap(const PaneIcon &icon, qreal devicePixelRatio = 1.0);

} // namespace PaneBadge
