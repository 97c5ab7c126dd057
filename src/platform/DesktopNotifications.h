#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace QCoro {
template <typename T> class Task;
}

class QDBusInterface;

// Desktop notifications through the freedesktop notification service on the session bus.
// Each notification names the window that posted it; a click on it is reported with that
// window's number so that the window can be brought forward. Main thread only.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    static DesktopNotifications &shared();

    // Posts at once; nothing happens (and nothing is reported) when no notification
    // service answers. The texts are shown as plain text, shortened when very long.
    void post(const QString &title, const QString &body, quint64 window);

    static constexpr int MaxTitle = 120;
    static constexpr int MaxBody = 1000;

Q_SIGNALS:
    // The user clicked a notification posted for this window (0: none).
    void clicked(quint64 window);

private Q_SLOTS:
    void actionInvoked(uint id, const QString &action);
    void notificationClosed(uint id, uint reason);

private:
    struct Waiting {
        QString title;
        QString body;
        quint64 window = 0;
    };

    DesktopNotifications();
    // Sends what waits, one after the other, so that notifications show in the order posted.
    QCoro::Task<void> sendWaiting();
    QCoro::Task<void> send(QString title, QString body, quint64 window);

    QHash<uint, quint64> m_windows; // notification id -> posting window
    // Clicks on ids not known yet: the click can beat the reply that carries the id.
    QList<uint> m_earlyClicks;
    std::optional<bool> m_markup;
    bool m_connected = false;
    QList<Waiting> m_waiting;
    bool m_sending = false;
};
