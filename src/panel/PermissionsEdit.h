#pragma once

#include "remote/RemoteFile.h"

#include <QList>
#include <QString>
#include <optional>

// What the permissions sheet hands to a browser's setPermissions: each part is sent only when
// it is to change.
struct PermissionsChange {
    std::optional<int> mode;
    std::optional<QString> owner;
    std::optional<QString> group;
    // Also everything inside the folders among the items.
    bool inside = false;

    friend bool operator==(const PermissionsChange &, const PermissionsChange &) = default;
};

// The state of the permissions sheet for some selected rows, and what its Apply sends. The
// mode bits being edited and the octal field's text are kept in step both ways; the owner and
// group fields start at the items' common owner and group. Nothing is sent anywhere: apply()
// only says what the change would be.
class PermissionsEdit {
public:
    // What a mode that cannot be read counts as.
    static constexpr int UnreadableMode = 0644;
    // Every bit the sheet edits: permissions, setuid, setgid and sticky.
    static constexpr int AllBits = 07777;

    // The bit of the checkbox in row who (owner, group, everyone) and column what (read,
    // write, execute).
    static constexpr int mask(int who, int what) { return 1 << (8 - 3 * who - what); }
    // The item's mode bits, UnreadableMode when its mode cannot be read.
    static int modeOf(const RemoteFile &item);
    // The field's text without spaces and tabs at either end, when that is not empty and not
    // exactly the reference; otherwise nothing.
    static std::optional<QString> changed(const QString &text, const QString &reference);

    // The edit of items (never empty), starting at value (the first item's mode, usually).
    PermissionsEdit(QList<RemoteFile> items, int value);
    // Starting at the first item's mode.
    explicit PermissionsEdit(QList<RemoteFile> items);

    const QList<RemoteFile> &items() const { return m_items; }

    int value() const { return m_value; }
    // Takes the bits (beyond AllBits dropped) and writes them into the octal text.
    void setValue(int value);
    // Whether the checkbox of this mask is ticked.
    bool bit(int mask) const { return (m_value & mask) != 0; }
    // Ticks or clears the checkbox of this mask; setuid, setgid and sticky stay as they are.
    void setBit(int mask, bool on);

    // The octal field's text.
    QString octalText() const { return m_octalText; }
    // The field as typed. Text that reads as an octal number of edited bits (one optional
    // leading sign, then digits 0 to 7) other than the value becomes the value, and the field
    // then shows the value as setValue writes it; any other text, an empty field too, stays as
    // typed and changes nothing.
    void setNumber(const QString &text);

    // Whether a folder is among the items: only then can the change go inside.
    bool hasFolder() const;
    bool inside() const { return m_inside; }
    void setInside(bool inside) { m_inside = inside; }

    QString owner() const { return m_owner; }
    void setOwner(const QString &owner) { m_owner = owner; }
    QString group() const { return m_group; }
    void setGroup(const QString &group) { m_group = group; }

    // What Apply sends. The owner and the group only where typed anew. The mode when it
    // differs from the first item's, when the change goes inside, or when the items' modes
    // differ and neither owner nor group changes: Apply with nothing typed sets every item to
    // the shown mode, while typing only an owner for items of different modes leaves them.
    PermissionsChange apply() const;

private:
    // The items' common owner or group (by the member given), or nothing when they differ.
    std::optional<QString> common(QString RemoteFile::*field) const;

    QList<RemoteFile> m_items;
    int m_value = UnreadableMode;
    QString m_octalText;
    bool m_inside = false;
    QString m_owner;
    QString m_group;
};
