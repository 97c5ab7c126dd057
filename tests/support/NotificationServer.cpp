#include "NotificationServer.h"

#include <QDBusConnection>

namespace {
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");

// A connection of its own, as a separate server process would have.
QDBusConnection serverBus()
{
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                         QStringLiteral("test-notification-server"));
}
} // namespace

NotificationServer::NotificationServer(QStringList capabilities)
    : m_capabilities(std::move(capabilities))
{
}

NotificationServer::~NotificationServer()
{
    if (m_registered) {
        serverBus().unregisterService(Service);
        serverBus().unregisterObject(Path);
    }
}

bool NotificationServer::registerOnBus()
{
    QDBusConnection bus = serverBus();
    if (!bus.isConnected())
        return false;
    if (!bus.registerObject(Path, this,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals))
        return false;
    m_registered = bus.registerService(Service);
    return m_registered;
}

void NotificationServer::click(uint id)
{
    Q_EMIT ActionInvoked(id, QStringLiteral("default"));
    Q_EMIT NotificationClosed(id, 2);
}

uint NotificationServer::Notify(const QString &appName, uint replacesId, const QString &icon,
                                const QString &summary, const QString &body,
                                const QStringList &actions, const QVariantMap &hints, int timeout)
{
    Q_UNUSED(replacesId)
    Q_UNUSED(icon)
    Q_UNUSED(timeout)
    const uint id = m_next++;
    m_posted.append({id, appName, summary, body, actions, hints});
    Q_EMIT received();
    return id;
}

QStringList NotificationServer::GetCapabilities()
{
    return m_capabilities;
}

QString NotificationServer::GetServerInformation(QString &vendor, QString &version,
                                                 QString &specVersion)
{
    vendor = QStringLiteral("Quillmere tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("test-notifications");
}

void NotificationServer::CloseNotification(uint id)
{
    Q_EMIT NotificationClosed(id, 3);
}
