#include "transfers/Transfer.h"

#include "remote/SFTPBatch.h"
#include "transfers/QueuedTransfer.h"

#include <QCoroTask>

Transfer::Transfer(QString name, bool upload, QString detail)
    : name(std::move(name)), upload(upload), detail(std::move(detail))
{
}

Transfer::~Transfer() = default;

QCoro::Task<QStringList> Transfer::planned()
{
    return given({});
}

bool Transfer::resumable() const
{
    return false;
}

QCoro::Task<QStringList> Transfer::resumed()
{
    return given({});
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

QCoro::Task<QStringList> Transfer::resumedLines()
{
    if (placeAgain)
        return given(SFTPBatch().progress().lines());
    return resumed();
}

QCoro::Task<QStringList> Transfer::given(QStringList lines)
{
    co_return lines;
}

QCoro::Task<void> Transfer::nothing()
{
    co_return;
}
