/*
 * Cuts a path list into consecutive slices and labels a slice for display.
 */
#include "sync/SyncBatches.h"

#include "remote/RemoteOperations.h"

QList<QStringList> SyncBatches::batches(const QStringList &paths, qsizetype size)
{
    Q_ASSERT(size > 0);
    QList<QStringList> result;
    // mid stops at the list's end: 5 paths with size 2 give 2, 2 and 1.
    for (qsizetype from = 0; from < paths.size(); from += size)
        result.append(paths.mid(from, size));
    return result;
}

QString SyncBatches::batchName(const QStringList &batch)
{
    if (batch.size() == 1)
        return RemoteOperations::lastComponent(batch.constFirst());
    return tr("%n file(s)", nullptr, int(batch.size()));
}
