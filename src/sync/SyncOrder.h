#pragma once

#include <QStringList>
#include <QStringView>
#include <vector>

// The order of paths in a sync plan: by the Unicode scalar values of their composed (NFC)
// forms, the same on every machine; for ASCII names byte order. Keys themselves are never
// normalized: a name is the same item on both sides only when it is the same text.
namespace SyncOrder {

// The indexes of the texts in that order, where texts with equal forms go by their own UTF-16
// order: the same order each time, for many texts at once. The texts stay untouched.
std::vector<qsizetype> ordered(const std::vector<QStringView> &texts);

// The texts in that order (equal forms keep their order).
QStringList sorted(QStringList texts);

} // namespace SyncOrder
