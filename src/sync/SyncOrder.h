#pragma once

#include <QString>
#include <QStringList>

// The order of paths in a sync plan: by the Unicode scalar values of their composed (NFC)
// forms, the same on every machine; for ASCII names byte order. Keys themselves are never
// normalized: a name is the same item on both sides only when it is the same text.
namespace SyncOrder {

// A text's place in that order, worked out once for the many comparisons of a sort.
class Key {
public:
    explicit Key(const QString &text);
    // Whether this text comes before the other's (false for equal forms).
    bool operator<(const Key &other) const;

private:
    // The composed form (the text itself where nothing composes).
    QString m_form;
    // Every code unit below the surrogates: UTF-16 order is then scalar order.
    bool m_plain = true;
};

// The texts in that order (equal forms keep their order).
QStringList sorted(QStringList texts);

} // namespace SyncOrder
