#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// The one map from the symbol names the application uses to icons: a freedesktop symbolic
// icon where one fits, else a small monochrome drawing of our own. Icons are tinted when
// drawn, so they follow the palette. An unknown name gives a null icon.
namespace Symbols {
// The icon in the application palette's text colour (highlighted text when selected, disabled
// text when disabled), read each time it is drawn. A widget with a palette of its own (a dark
// panel) passes its colour instead.
QIcon icon(const QString &name);
// The icon always in the given colour (faded when disabled), as for a badge or a status mark.
QIcon icon(const QString &name, const QColor &tint);
bool known(const QString &name);
// Every name the map knows, sorted.
QStringList names();
} // namespace Symbols
