/*
 * Collects the server paths of finished uploads and hands them over in one signal once the list
 * holds no pending upload.
 */
#include "transfers/UploadArrivals.h"

#include "platform/MainThread.h"
#include "transfers/Transfer.h"
#include "transfers/TransferList.h"

#include <utility>

UploadArrivals::UploadArrivals(const TransferList &list, QObject *parent)
    : QObject(parent), m_list(list)
{
}

void UploadArrivals::uploaded(const QString &path)
{
    QM_ASSERT_MAIN_THREAD();
    m_arrivals.append(path);
    for (qsizetype row = 0; row < m_list.count(); ++row) {
        const Transfer &entry = m_list.at(row);
        if (entry.upload && entry.isPending())
            return;
    }
    // The list is emptied before the slots run, so a path added meanwhile starts the next round.
    Q_EMIT arrived(std::exchange(m_arrivals, {}));
}
