#include "transfers/Transfer.h"

#include "remote/SFTPBatch.h"
#include "transfers/QueuedTransfer.h"

#include <QCoroTask>

Transfer::Transfer(QString name, bool upload, QString detail)
    : name(std::move(name)), upload(upload), detail(std::move(detail))
{
}

Transfer::~Transfer() = default;

QCoro::Task<SFTPBatch> Transfer::planned()
{
    return given(SFTPBatch());
}

bool Transfer::resumable() const
{
    return false;
}

QCoro::Task<SFTPBatch> Transfer::resumed()
{
    return given(SFTPBatch());
}

bool Transfer::needsPlacing() const
{
    return false;
}

QCoro::Task<void> Transfer::place()
{
    return nothing();
}

QCoro::Task<void> Transfer::finish()
{
    return nothing();
}

void Transfer::clear() {}

bool Transfer::keeps() const
{
    return false;
}

std::optional<QueuedTransfer> Transfer::saved() const
{
    return std::nullopt;
}

QString Transfer::failing(const QString &message)
{
    return message;
}

Transfer::Class Transfer::kind() const
{
    if (isDone())
        return Class::Done;
    if (isFailed())
        return Class::Failed;
    return Class::Pending;
}

QCoro::Task<SFTPBatch> Transfer::resumedBatch()
{
    if (placeAgain)
        return given(SFTPBatch().progress());
    return resumed();
}

QCoro::Task<SFTPBatch> Transfer::given(SFTPBatch batch)
{
    co_return batch;
}

QCoro::Task<void> Transfer::nothing()
{
    co_return;
}
