#pragma once

#include "files/SyncEntry.h"
#include "sync/SyncPlan.h"

#include <QStringList>

// Trees and plans written as short texts, so that a table row shows a whole case.
namespace SyncTrees {

// "path:kind:size:seconds[:precision]; ..." with kind f (file), d (folder) or l (link);
// seconds since 1970, precision 1 unless given.
inline SyncTree tree(const QString &text)
{
    SyncTree result;
    const QStringList items = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &item : items) {
        const QStringList fields = item.trimmed().split(QLatin1Char(':'));
        SyncEntry entry;
        entry.folder = fields.value(1) == QLatin1String("d");
        entry.link = fields.value(1) == QLatin1String("l");
        entry.size = fields.value(2).toLongLong();
        entry.modified = QDateTime::fromSecsSinceEpoch(fields.value(3).toLongLong(), Qt::UTC);
        entry.precision = fields.size() > 4 ? fields.at(4).toDouble() : 1.0;
        result.insert(fields.at(0), entry);
    }
    return result;
}

// The plan's non-empty lists, in the order of its fields: "up[a b] sf[c] rm[f:c/x d:c] ...".
inline QString described(const SyncPlan &plan)
{
    QStringList parts;
    const auto add = [&](const char *name, const QStringList &paths) {
        if (!paths.isEmpty())
            parts.append(QLatin1String(name) + QLatin1Char('[') + paths.join(QLatin1Char(' ')) +
                         QLatin1Char(']'));
    };
    add("up", plan.upload);
    add("down", plan.download);
    add("sf", plan.serverFolders);
    add("mf", plan.localFolders);
    add("ds", plan.deleteOnServer);
    QStringList removals;
    for (const SyncPlan::Removal &removal : plan.serverRemovals)
        removals.append((removal.folder ? QStringLiteral("d:") : QStringLiteral("f:")) +
                        removal.path);
    add("rm", removals);
    add("dm", plan.deleteLocally);
    add("cf", plan.conflicts);
    return parts.join(QLatin1Char(' '));
}

} // namespace SyncTrees
