#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

class Defaults;
template <typename T> struct Setting;

// The saved column layout of a file list: which columns show, in which order, how wide. Kept as
// JSON of our own under "filesColumnsMac" or "filesColumnsServer":
//   {"order": ["name", "size", ...], "hidden": ["owner", ...], "widths": {"name": 180, ...}}
// Data that is empty or not this JSON means the default layout.
namespace FileColumns {

struct Layout {
    // Every column id once, in the order the columns show.
    QStringList order;
    // Ids of the columns that do not show.
    QStringList hidden;
    // Widths in pixels of the columns the user sized; others take their ideal width.
    QHash<QString, int> widths;

    bool isHidden(const QString &id) const { return hidden.contains(id); }
    void setHidden(const QString &id, bool hide);

    friend bool operator==(const Layout &, const Layout &) = default;
};

// The column ids in their default order: name, size, modified, permissions, owner, group.
const QStringList &ids();
// The six columns in the default order, permissions, owner and group hidden.
Layout defaultLayout();

// The layout the data holds; none when it is not our JSON. Unknown ids are dropped, missing
// ones added (hidden) at the end; "name" is never hidden.
std::optional<Layout> decoded(const QByteArray &data);
// decoded(data), or the default layout.
Layout layout(const QByteArray &data);
QByteArray encoded(const Layout &layout);

// Whether the permissions column shows: only when the layout says so explicitly.
bool permissions(const QByteArray &data);
// The layout with the permissions column shown or hidden, encoded again.
QByteArray withPermissions(const QByteArray &data, bool shown);

// Writes a layout under the setting. A stored value that is not our JSON is backed up first,
// so that a change never drops what the user's file held.
void store(Defaults &settings, const Setting<QByteArray> &setting, const QByteArray &data);

} // namespace FileColumns
