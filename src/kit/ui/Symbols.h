#pragma once

#include <QIcon>
#include <QString>

// The one map from the symbol names the application uses to icons: a freedesktop symbolic
// icon where one fits, else a small monochrome drawing of our own. Icons are tinted when
// drawn, so they follow the palette. An unknown name gives a null icon.
namespace Symbols {
QIcon icon(const QString &name);
bool known(const QString &name);
} // namespace Symbols
