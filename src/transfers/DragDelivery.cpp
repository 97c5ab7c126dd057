/*
 * Runs one dragged item as a queue entry, handing both the fetch and the check after it to
 * DownloadSteps.
 */
#include "transfers/DragDelivery.h"

#include "transfers/DownloadSteps.h"

#include <QCoroTask>

DragDelivery::DragDelivery(DownloadSteps &steps, QString path, QString name, QString target,
                           SFTPBatch get)
    : Transfer(std::move(name), false, QString()), m_steps(steps), m_path(std::move(path)),
      m_target(std::move(target)), m_get(std::move(get))
{
}

DragDelivery::~DragDelivery() = default;

QCoro::Task<SFTPBatch> DragDelivery::planned()
{
    return m_steps.checkedGet(m_path, m_get);
}

// The get already wrote to the target; place() is wanted for the check on arrival, not a move.
bool DragDelivery::needsPlacing() const
{
    return true;
}

QCoro::Task<void> DragDelivery::place()
{
    return m_steps.arrivedChecked(m_target);
}
