#include "transfers/DragDelivery.h"

#include "transfers/Downloads.h"

#include <QCoroTask>

DragDelivery::DragDelivery(Downloads &downloads, QString path, QString name, QString target,
                           QStringList lines)
    : Transfer(std::move(name), false, QString()), m_downloads(downloads), m_path(std::move(path)),
      m_target(std::move(target)), m_lines(std::move(lines))
{
}

DragDelivery::~DragDelivery() = default;

QCoro::Task<QStringList> DragDelivery::planned()
{
    return m_downloads.checkedGet(m_path, m_lines);
}

bool DragDelivery::places() const
{
    return true;
}

QCoro::Task<void> DragDelivery::place()
{
    return m_downloads.arrivedChecked(m_target);
}
