#include "platform/DesktopNotifications.h"

#include "platform/MainThread.h"

#include <QCoroDBusPendingCall>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");

QString shortened(const QString &text, int limit)
{
    if (text.size() <= limit)
        return text;
    return text.left(limit - 1) + QStringLiteral("\u2026");
}

} // namespace

DesktopNotifications &DesktopNotifications::shared()
{
    static DesktopNotifications *instance = new DesktopNotifications;
    return *instance;
}

DesktopNotifications::DesktopNotifications() = default;

void DesktopNotifications::post(const QString &title, const QString &body, quint64 window)
{
    QM_ASSERT_MAIN_THREAD();
    if (!QDBusConnection::sessionBus().isConnected())
        return;
    m_waiting.append({title, body, window});
    if (!m_sending)
        sendWaiting();
}

QCoro::Task<> DesktopNotifications::sendWaiting()
{
    // Sent each on its own, the posts raced through their own questions to the service and
    // could reach it in another order than they were posted.
    m_sending = true;
    while (!m_waiting.isEmpty()) {
        const Waiting next = m_waiting.takeFirst();
        co_await send(next.title, next.body, next.window);
    }
    m_sending = false;
}

QCoro::Task<> DesktopNotifications::send(QString title, QString body, quint64 window)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!m_connected) {
        bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                    SLOT(actionInvoked(uint, QString)));
        bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                    SLOT(notificationClosed(uint, uint)));
        m_connected = true;
    }
    // Servers that read markup in the body would act on "<a href…>" from a remote
    // program: escape it for them. The others show the text as it is.
    if (!m_markup) {
        const QDBusMessage query = QDBusMessage::createMethodCall(
            Service, Path, Interface, QStringLiteral("GetCapabilities"));
        const QDBusPendingReply<QStringList> capabilities = co_await bus.asyncCall(query, 2000);
        if (!capabilities.isValid())
            co_return; // no notification service
        m_markup = capabilities.value().contains(QStringLiteral("body-markup"));
    }
    QString text = shortened(body, MaxBody);
    if (*m_markup)
        text = text.toHtmlEscaped();

    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    const QStringList actions{QStringLiteral("default"), tr("Show")};
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("app.quillmere")},
                            {QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}};
    call << QStringLiteral("Quillmere") << uint(0) << QString() << shortened(title, MaxTitle)
         << text << actions << hints << int(-1);
    const QDBusPendingReply<uint> id = co_await bus.asyncCall(call, 5000);
    if (!id.isValid())
        co_return;
    if (m_earlyClicks.removeOne(id.value()))
        Q_EMIT clicked(window);
    else
        m_windows.insert(id.value(), window);
}

void DesktopNotifications::actionInvoked(uint id, const QString &action)
{
    if (action != QLatin1String("default"))
        return;
    if (!m_windows.contains(id)) {
        // Possibly ours with the id still on its way; other applications' clicks pass by
        // here too, so only the latest few are kept.
        m_earlyClicks.append(id);
        if (m_earlyClicks.size() > 16)
            m_earlyClicks.removeFirst();
        return;
    }
    Q_EMIT clicked(m_windows.take(id));
}

void DesktopNotifications::notificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason)
    m_windows.remove(id);
}
