/*
 * Answers the freedesktop notification calls on a private thread and keeps what was posted for the
 * test to read. D-Bus calls arrive at the endpoint on that thread, and Notify() passes them to
 * record(), which shares the list with posted() under a mutex. Registering, clicking and
 * unregistering are blocking calls onto the same thread, so they need its event loop running and
 * would deadlock if made from it.
 */
#include "NotificationServer.h"

#include <QDBusConnection>

namespace {
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");

// A connection of its own, as a separate server process would have.
QDBusConnection serverBus()
{
    // A name already connected gives back the same connection, so unregistering reaches the one
    // that registered.
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                         QStringLiteral("test-notification-server"));
}
} // namespace

NotificationServer::NotificationServer(QStringList capabilities)
    : m_capabilities(std::move(capabilities)), m_endpoint(new NotificationEndpoint(*this))
{
    m_thread.setObjectName(QStringLiteral("notification server"));
    m_endpoint->moveToThread(&m_thread);
    // The endpoint has no parent, as moveToThread() requires, so this deferred delete is what
    // frees it.
    QObject::connect(&m_thread, &QThread::finished, m_endpoint, &QObject::deleteLater);
    m_thread.start();
}

NotificationServer::~NotificationServer()
{
    // Must come before quit(): a blocking call waits forever once the thread's event loop has
    // ended.
    if (m_registered) {
        QMetaObject::invokeMethod(
            m_endpoint,
            [] {
                serverBus().unregisterService(Service);
                serverBus().unregisterObject(Path);
            },
            Qt::BlockingQueuedConnection);
    }
    m_thread.quit();
    m_thread.wait();
}

bool NotificationServer::registerOnBus()
{
    // On the endpoint's thread: the bus hangs what relays its signals on it.
    QMetaObject::invokeMethod(
        m_endpoint,
        [this] {
            QDBusConnection bus = serverBus();
            // The object is exported before the name is claimed, so a client that sees the name
            // finds the object behind it.
            m_registered = bus.isConnected() &&
                           bus.registerObject(Path, m_endpoint,
                                              QDBusConnection::ExportAllSlots |
                                                  QDBusConnection::ExportAllSignals) &&
                           bus.registerService(Service);
        },
        Qt::BlockingQueuedConnection);
    return m_registered;
}

QList<NotificationServer::Posted> NotificationServer::posted() const
{
    const QMutexLocker lock(&m_mutex);
    return m_posted;
}

// The id isn't checked against the posted ones. Both signals have been emitted, action first, when
// this returns.
void NotificationServer::click(uint id)
{
    QMetaObject::invokeMethod(
        m_endpoint,
        [endpoint = m_endpoint, id] {
            Q_EMIT endpoint->ActionInvoked(id, QStringLiteral("default"));
            Q_EMIT endpoint->NotificationClosed(id, 2);
        },
        Qt::BlockingQueuedConnection);
}

uint NotificationServer::record(Posted posted)
{
    const QMutexLocker lock(&m_mutex);
    // Replaces the 0 that Notify() passes: the first post gets 1, the next 2.
    posted.id = m_next++;
    m_posted.append(std::move(posted));
    return m_posted.constLast().id;
}

// With replacesId ignored, an update is one more entry: replacing 1 returns 2, and posted() holds
// both.
uint NotificationEndpoint::Notify(const QString &appName, uint replacesId, const QString &icon,
                                  const QString &summary, const QString &body,
                                  const QStringList &actions, const QVariantMap &hints, int timeout)
{
    Q_UNUSED(replacesId)
    Q_UNUSED(icon)
    Q_UNUSED(timeout)
    return m_server.record({0, appName, summary, body, actions, hints});
}

QStringList NotificationEndpoint::GetCapabilities()
{
    return m_server.m_capabilities;
}

// QtDBus sends the return value first, then the reference parameters as further outputs in their
// order.
QString NotificationEndpoint::GetServerInformation(QString &vendor, QString &version,
                                                   QString &specVersion)
{
    vendor = QStringLiteral("Quillmere tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("test-notifications");
}

void NotificationEndpoint::CloseNotification(uint id)
{
    Q_EMIT NotificationClosed(id, 3);
}
