#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

// How a sync cuts its copies into transfer entries, and names them.
struct SyncBatches {
    Q_DECLARE_TR_FUNCTIONS(SyncBatches)
public:
    // Consecutive runs of at most size paths (size > 0), in order; none for no paths.
    static QList<QStringList> batches(const QStringList &paths, qsizetype size);
    // The name of a batch in the transfer list: the file name of its one path, else the
    // number of its paths as "N files".
    static QString batchName(const QStringList &batch);
};
