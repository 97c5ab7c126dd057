#pragma once

#include <QPalette>

// The light and dark palettes of a window's colour scheme (Fusion's colours), and whether a
// palette reads as dark.
namespace SchemePalette {
QPalette light();
QPalette dark();
QPalette of(bool dark);
// The window colour is dark.
bool isDark(const QPalette &palette);
} // namespace SchemePalette
