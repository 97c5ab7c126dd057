#pragma once

#include <QStringList>

// The order of paths in a sync plan: by the Unicode scalar values of their composed (NFC)
// forms, the same on every machine; for ASCII names byte order. Keys themselves are never
// normalized: a name is the same item on both sides only when it is the same text.
namespace SyncOrder {

// The texts in that order (equal forms keep their order).
QStringList sorted(QStringList texts);

} // namespace SyncOrder
