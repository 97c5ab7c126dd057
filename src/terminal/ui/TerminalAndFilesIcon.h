#pragma once

#include <QIcon>
#include <QImage>
#include <QSize>
#include <QSizeF>

// The symbol of the view that shows the terminal and the files: a folder at the top left with
// a terminal over its bottom right corner, a thin gap cut round the terminal. Made once and
// shared by every window until the process ends.
namespace TerminalAndFilesIcon {
// The size the two symbols are drawn at.
inline constexpr int SymbolSize = 12;

// The composite's size for symbols of these sizes: the terminal's width and height plus 0.42
// of the folder's width and 0.38 of its height, each rounded to the nearest whole number
// (halves away from zero).
QSize size(const QSizeF &terminal, const QSizeF &folder);
// The composite as a shape whose colour is given when drawn. With one of the symbols missing
// it is the other alone; with both missing, a null image.
QImage image();
} // namespace TerminalAndFilesIcon

// TerminalAndFilesIcon::image() as an icon drawn in the palette's text colour.
const QIcon &terminalAndFilesIcon();
