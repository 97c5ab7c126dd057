/*
 * Holds the edit of some rows' permissions and works out the smallest change that carries it out.
 * The checkboxes and the octal field both end in setValue(), which keeps the bits and the text in
 * step. apply() compares the edited state with the items as they were given, so m_items must stay
 * untouched while the edit lasts.
 */
#include "panel/PermissionsEdit.h"

#include "platform/Text.h"
#include "remote/SFTPText.h"

#include <QSet>
#include <algorithm>
#include <utility>

namespace {

// The text as a base-8 integer: one optional leading "+" or "-", then only digits 0 to 7.
// Nothing for any other text. A number past every mode stops growing there (it is refused all
// the same), so that no text can overflow it.
std::optional<int> octal(const QString &text)
{
    qsizetype at = 0;
    bool negative = false;
    if (at < text.size() && (text.at(at) == QLatin1Char('+') || text.at(at) == QLatin1Char('-'))) {
        negative = text.at(at) == QLatin1Char('-');
        ++at;
    }
    if (at == text.size())
        return std::nullopt;
    int value = 0;
    for (; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (c < QLatin1Char('0') || c > QLatin1Char('7'))
            return std::nullopt;
        // Growth stops after the first value above 4095: "77777" reaches 32767, and further digits
        // are checked but no longer added.
        if (value <= PermissionsEdit::AllBits)
            value = value * 8 + (c.unicode() - '0');
    }
    return negative ? -value : value;
}

} // namespace

int PermissionsEdit::modeOf(const RemoteFile &item)
{
    return SFTP::permissions(item.mode).value_or(UnreadableMode);
}

std::optional<QString> PermissionsEdit::changed(const QString &text, const QString &reference)
{
    QString trimmed = Text::trimmedBlanks(text);
    if (trimmed.isEmpty() || trimmed == reference)
        return std::nullopt;
    return trimmed;
}

// The octal text is built from m_value, and common() reads m_items, so both must be set before
// them; the members' declaration order sees to the first.
PermissionsEdit::PermissionsEdit(QList<RemoteFile> items, int value)
    : m_items(std::move(items)), m_value(value & AllBits), m_octalText(QString::number(m_value, 8))
{
    m_owner = common(&RemoteFile::owner).value_or(QString());
    m_group = common(&RemoteFile::group).value_or(QString());
}

// The list is copied, not moved, since the second argument reads it too and the order in which
// arguments are evaluated is not fixed.
PermissionsEdit::PermissionsEdit(QList<RemoteFile> items)
    : PermissionsEdit(items, items.isEmpty() ? UnreadableMode : modeOf(items.first()))
{
}

void PermissionsEdit::setValue(int value)
{
    value &= AllBits;
    if (value == m_value)
        return;
    m_value = value;
    m_octalText = QString::number(m_value, 8);
}

void PermissionsEdit::setBit(int mask, bool on)
{
    setValue(on ? m_value | mask : m_value & ~mask);
}

// Typing "0755" sets 493 and leaves "755" in the field. Typing "0644" while the value is already
// 0644 keeps the leading zero, as setValue() then returns early.
void PermissionsEdit::setNumber(const QString &text)
{
    m_octalText = text;
    if (text.isEmpty())
        return;
    const std::optional<int> read = octal(text);
    if (read && *read >= 0 && *read <= AllBits)
        setValue(*read);
}

bool PermissionsEdit::hasFolder() const
{
    return std::any_of(m_items.cbegin(), m_items.cend(), [](const RemoteFile &item) {
        return item.kind == RemoteFile::Kind::Folder;
    });
}

std::optional<QString> PermissionsEdit::common(QString RemoteFile::*field) const
{
    if (m_items.isEmpty())
        return std::nullopt;
    const QString &first = m_items.first().*field;
    for (const RemoteFile &item : m_items) {
        if (item.*field != first)
            return std::nullopt;
    }
    return first;
}

PermissionsChange PermissionsEdit::apply() const
{
    PermissionsChange change;
    // Items with different owners give an empty reference, so whatever non-blank name is typed
    // counts as a change; an emptied field sends nothing.
    change.owner = changed(m_owner, common(&RemoteFile::owner).value_or(QString()));
    change.group = changed(m_group, common(&RemoteFile::group).value_or(QString()));
    // The checkbox is shown only with a folder among the items.
    change.inside = m_inside && hasFolder();

    const int first = m_items.isEmpty() ? UnreadableMode : modeOf(m_items.first());
    QSet<int> modes;
    for (const RemoteFile &item : m_items)
        modes.insert(modeOf(item));
    // For items of 0644 and 0755 the edit starts at 0644, equal to the first. Untouched, it still
    // sends 0644 for both; with a new owner typed, only the owner goes out.
    const bool mixed = modes.size() > 1;
    if (m_value != first || change.inside || (mixed && !change.owner && !change.group))
        change.mode = m_value;
    return change;
}
