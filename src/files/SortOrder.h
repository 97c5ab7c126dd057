#pragma once

#include <QList>
#include <QString>
#include <QtCore/qnamespace.h>

struct RemoteFile;

// How a file list is sorted: an ordered list of keys, each a field of the row and a
// direction. The first key decides; each further key only breaks the ties of those before it.
// Texts compare by the Unicode scalar values of their composed (NFC) form: case-sensitive,
// capitals before small letters, the same on every machine rather than the user's locale.
class SortOrder {
public:
    // The fields a file list can be sorted by, one per sortable column.
    enum class Field { Name, Size, Modified, Permissions, Owner, Group };

    struct Key {
        Field field = Field::Name;
        Qt::SortOrder direction = Qt::AscendingOrder;
        friend bool operator==(const Key &, const Key &) = default;
    };

    SortOrder() = default;
    explicit SortOrder(QList<Key> keys) : m_keys(std::move(keys)) {}

    // Name ascending: the order a list starts with.
    static SortOrder byName();

    const QList<Key> &keys() const { return m_keys; }

    // Negative, zero or positive as `a` sorts before, level with or after `b`.
    int compare(const RemoteFile &a, const RemoteFile &b) const;

    // `files` sorted; rows that all keys find equal keep their order.
    QList<RemoteFile> sorted(QList<RemoteFile> files) const;
    // The same order over rows held elsewhere, which are neither copied nor moved.
    void sort(QList<const RemoteFile *> &files) const;

    // Two texts by the scalar values of their NFC forms.
    static int compareText(const QString &a, const QString &b);

    friend bool operator==(const SortOrder &, const SortOrder &) = default;

private:
    QList<Key> m_keys;
};
