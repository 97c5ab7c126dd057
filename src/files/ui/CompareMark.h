#pragma once

#include "files/ListCompare.h"

#include <QColor>
#include <QIcon>
#include <QString>

class QPainter;
class QRect;

// The small coloured symbol beside a row's name that says how the row stands against its
// namesake in the other list; its help text is ListCompare::text(mark).
namespace CompareMark {

// The symbol's side, and the room a mark takes after a name: the gap before it and the symbol.
inline constexpr int Size = 14;
inline constexpr int Gap = 4;
inline constexpr int Width = Gap + Size;

// A name of the symbol map.
QString symbol(ListCompare::Mark mark);
QColor color(ListCompare::Mark mark);
QIcon icon(ListCompare::Mark mark);
// Draws the mark's symbol centred in the rectangle.
void paint(QPainter *painter, const QRect &rect, ListCompare::Mark mark);

} // namespace CompareMark
