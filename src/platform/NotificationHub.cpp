/*
 * Delivers notifications by emitting signals from one object, made on first use on the main
 * thread. Qt calls the two notify overrides as receivers come and go, and these announce through
 * receiversChanged() when the audience of the filter or sync signal may have changed, which is
 * when syncAnswered() can give a new answer.
 */
#include "platform/NotificationHub.h"

#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QMetaMethod>

NotificationHub &NotificationHub::instance()
{
    QM_ASSERT_MAIN_THREAD();
    static NotificationHub *hub = [] {
        auto *made = new NotificationHub;
        // Goes with the application object.
        made->setParent(QCoreApplication::instance());
        return made;
    }();
    return *hub;
}

void NotificationHub::postFilterFiles(QObject *window)
{
    QM_ASSERT_MAIN_THREAD();
    Q_EMIT filterFiles(window);
}

void NotificationHub::postSyncFiles(QObject *window)
{
    QM_ASSERT_MAIN_THREAD();
    Q_EMIT syncFiles(window);
}

void NotificationHub::postNameFiltersChanged()
{
    QM_ASSERT_MAIN_THREAD();
    Q_EMIT nameFiltersChanged();
}

bool NotificationHub::syncAnswered() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&NotificationHub::syncFiles));
}

bool NotificationHub::isNotification(const QMetaMethod &signal) const
{
    // Connections to nameFiltersChanged and to receiversChanged itself don't count, so listening
    // for receiver changes doesn't announce one.
    return signal == QMetaMethod::fromSignal(&NotificationHub::filterFiles) ||
           signal == QMetaMethod::fromSignal(&NotificationHub::syncFiles);
}

void NotificationHub::connectNotify(const QMetaMethod &signal)
{
    if (isNotification(signal))
        Q_EMIT receiversChanged();
}

void NotificationHub::disconnectNotify(const QMetaMethod &signal)
{
    // A receiver that is being destroyed still counts as connected while this runs: the
    // change is told once it has gone.
    if (isNotification(signal))
        QMetaObject::invokeMethod(this, &NotificationHub::receiversChanged, Qt::QueuedConnection);
}
