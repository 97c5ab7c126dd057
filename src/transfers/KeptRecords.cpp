/*
 * Keeps one list of the live objects: each joins at the end when made and leaves when destroyed,
 * which keeps the order oldest first.
 */
#include "transfers/KeptRecords.h"

#include "platform/MainThread.h"

namespace {

QList<KeptRecords *> &live()
{
    static QList<KeptRecords *> kept;
    return kept;
}

} // namespace

KeptRecords::KeptRecords(Records records, QObject *parent)
    : QObject(parent), m_records(std::move(records))
{
    QM_ASSERT_MAIN_THREAD();
    live().append(this);
}

KeptRecords::~KeptRecords()
{
    live().removeOne(this);
}

QList<KeptRecords *> KeptRecords::all()
{
    QM_ASSERT_MAIN_THREAD();
    // Returned as a copy, so the caller's list doesn't change while it is walked.
    return live();
}

QList<QueuedTransfer> KeptRecords::records() const
{
    return m_records();
}
