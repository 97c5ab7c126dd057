/*
 * Converts column layouts to and from JSON and keeps them usable whatever was stored. Reading goes
 * through decoded(), which repairs a partial layout or rejects the data; layout() then falls back
 * to the default, while permissions() answers false. Changes are made on a Layout, encoded again
 * and written by store().
 */
#include "files/FileColumns.h"

#include "platform/Defaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString NameId = QStringLiteral("name");
const QString PermissionsId = QStringLiteral("permissions");

} // namespace

void FileColumns::Layout::setHidden(const QString &id, bool hide)
{
    // Removing first keeps an id from being listed twice, and lets "name" be shown but never
    // hidden.
    hidden.removeAll(id);
    if (hide && id != NameId)
        hidden.append(id);
}

const QStringList &FileColumns::ids()
{
    static const QStringList all{NameId,        QStringLiteral("size"),  QStringLiteral("modified"),
                                 PermissionsId, QStringLiteral("owner"), QStringLiteral("group")};
    return all;
}

FileColumns::Layout FileColumns::defaultLayout()
{
    Layout layout;
    layout.order = ids();
    layout.hidden = {PermissionsId, QStringLiteral("owner"), QStringLiteral("group")};
    return layout;
}

std::optional<FileColumns::Layout> FileColumns::decoded(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (!object.value(QStringLiteral("order")).isArray() ||
        !object.value(QStringLiteral("hidden")).isArray())
        return std::nullopt;
    Layout layout;
    // Unknown and repeated ids are skipped; a value that isn't a string reads as empty text and
    // drops out here too.
    for (const QJsonValue &id : object.value(QStringLiteral("order")).toArray()) {
        if (ids().contains(id.toString()) && !layout.order.contains(id.toString()))
            layout.order.append(id.toString());
    }
    // Columns the data doesn't mention are remembered, to be hidden below. An order of ["size",
    // "name"] becomes size, name, modified, permissions, owner, group, with the last four hidden.
    QStringList added;
    for (const QString &id : ids()) {
        if (!layout.order.contains(id)) {
            layout.order.append(id);
            added.append(id);
        }
    }
    for (const QJsonValue &id : object.value(QStringLiteral("hidden")).toArray()) {
        if (layout.order.contains(id.toString()) && !layout.hidden.contains(id.toString()))
            layout.setHidden(id.toString(), true);
    }
    // A missing "name" is added to the order as well, but setHidden() leaves it visible.
    for (const QString &id : std::as_const(added))
        layout.setHidden(id, true);
    // Widths are optional: a missing object reads as empty.
    const QJsonObject widths = object.value(QStringLiteral("widths")).toObject();
    for (auto it = widths.begin(); it != widths.end(); ++it) {
        // Text or a fraction such as 180.5 reads as 0 and is dropped, so that column has no saved
        // width.
        const int width = it.value().toInt();
        if (ids().contains(it.key()) && width > 0)
            layout.widths.insert(it.key(), width);
    }
    return layout;
}

FileColumns::Layout FileColumns::layout(const QByteArray &data)
{
    return decoded(data).value_or(defaultLayout());
}

QByteArray FileColumns::encoded(const Layout &layout)
{
    QJsonObject widths;
    for (auto it = layout.widths.begin(); it != layout.widths.end(); ++it)
        widths.insert(it.key(), it.value());
    QJsonObject object;
    object.insert(QStringLiteral("order"), QJsonArray::fromStringList(layout.order));
    object.insert(QStringLiteral("hidden"), QJsonArray::fromStringList(layout.hidden));
    object.insert(QStringLiteral("widths"), widths);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

bool FileColumns::permissions(const QByteArray &data)
{
    const std::optional<Layout> saved = decoded(data);
    return saved && !saved->isHidden(PermissionsId);
}

QByteArray FileColumns::withPermissions(const QByteArray &data, bool shown)
{
    // Unreadable data starts from the default layout, so the result always encodes a full one.
    Layout changed = layout(data);
    changed.setHidden(PermissionsId, !shown);
    return encoded(changed);
}

void FileColumns::store(Defaults &settings, const Setting<QByteArray> &setting,
                        const QByteArray &data)
{
    // The backup has to come before set() replaces the value. Missing or empty values, and those
    // that decode, need none; a value not held as text is backed up without trying to decode it.
    const QString key(setting.key);
    if (settings.contains(key) && !settings.originalText(key).isEmpty() &&
        (!settings.holdsText(key) || !decoded(settings.data(key))))
        settings.keepBackup(key);
    settings.set(setting, data);
}
