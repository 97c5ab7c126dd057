/*
 * Latches a one-way flag and signals the change once.
 */
#include "platform/Cancellation.h"

#include <QCoreApplication>

Cancelled::Cancelled() : Failure(QCoreApplication::translate("Cancellation", "Cancelled.")) {}

Cancelled::Cancelled(const QString &message) : Failure(message) {}

Cancellation::Cancellation(QObject *parent) : QObject(parent) {}

void Cancellation::cancel()
{
    if (m_cancelled)
        return;
    // Set before the signal, so a slot that calls cancel() again returns at once.
    m_cancelled = true;
    Q_EMIT cancelled();
}

void Cancellation::throwIfCancelled() const
{
    if (m_cancelled)
        throw Cancelled();
}
