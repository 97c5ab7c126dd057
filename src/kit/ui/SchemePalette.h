#pragma once

#include <QPalette>

// The light and dark palettes of a window's colour scheme (Fusion's colours), whether a
// palette reads as dark, and the colour of secondary texts in a palette.
namespace SchemePalette {
QPalette light();
QPalette dark();
QPalette of(bool dark);
// The window colour is dark.
bool isDark(const QPalette &palette);
// The colour of secondary texts and marks beside a text of role: that text's colour, fainter.
QColor secondary(const QPalette &palette, QPalette::ColorRole role);
} // namespace SchemePalette
