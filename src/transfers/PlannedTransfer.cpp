#include "transfers/PlannedTransfer.h"

#include "platform/Failure.h"
#include "transfers/QueuedTransfer.h"

#include <QCoroTask>

namespace {

// Each step runs on a copy of its function: a lambda's captures live in its closure, which
// must outlive the step's task even when the entry leaves the list first.
QCoro::Task<QStringList> held(PlannedTransfer::Lines lines)
{
    co_return co_await lines();
}

QCoro::Task<void> held(PlannedTransfer::Finished finished)
{
    co_await finished();
}

} // namespace

PlannedTransfer::PlannedTransfer(QString name, bool upload, QString detail, Lines plan, Steps steps)
    : Transfer(std::move(name), upload, std::move(detail)), m_plan(std::move(plan)),
      m_steps(std::move(steps))
{
}

PlannedTransfer::~PlannedTransfer() = default;

QCoro::Task<QStringList> PlannedTransfer::planned()
{
    return held(m_plan);
}

bool PlannedTransfer::resumable() const
{
    return bool(m_steps.resume);
}

QCoro::Task<QStringList> PlannedTransfer::resumed()
{
    return m_steps.resume ? held(m_steps.resume) : Transfer::resumed();
}

bool PlannedTransfer::places() const
{
    return bool(m_steps.place);
}

QCoro::Task<void> PlannedTransfer::place()
{
    return m_steps.place ? held(m_steps.place) : Transfer::place();
}

QCoro::Task<void> PlannedTransfer::finish()
{
    return m_steps.finished ? held(m_steps.finished) : Transfer::finish();
}

void PlannedTransfer::clear()
{
    // A copy: clearing may change the list.
    if (const Cleared cleared = m_steps.cleared)
        cleared();
}

bool PlannedTransfer::keeps() const
{
    return bool(m_steps.saved);
}

std::optional<QueuedTransfer> PlannedTransfer::saved() const
{
    return m_steps.saved ? m_steps.saved() : std::nullopt;
}

QString PlannedTransfer::failing(const QString &message)
{
    return m_steps.failing ? m_steps.failing(message) : message;
}
