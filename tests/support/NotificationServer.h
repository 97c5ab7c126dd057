#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

class NotificationServer;

// What NotificationServer puts on the bus: the freedesktop interface, answered on the
// server's own thread.
class NotificationEndpoint : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit NotificationEndpoint(NotificationServer &server) : m_server(server) {}

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &icon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int timeout);
    QStringList GetCapabilities();
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);
    void CloseNotification(uint id);

Q_SIGNALS:
    void NotificationClosed(uint id, uint reason);
    void ActionInvoked(uint id, const QString &actionKey);

private:
    NotificationServer &m_server;
};

// A freedesktop notification server for tests: records what is posted and can click a
// notification. It answers on a thread of its own, as a server in a process of its own does:
// the test's main thread, busy with the windows under test, never keeps it from answering in
// time. Register it on the session bus before the code under test posts.
class NotificationServer {
public:
    struct Posted {
        uint id;
        QString appName;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    explicit NotificationServer(QStringList capabilities = {QStringLiteral("body"),
                                                            QStringLiteral("actions")});
    ~NotificationServer();
    NotificationServer(const NotificationServer &) = delete;
    NotificationServer &operator=(const NotificationServer &) = delete;

    bool registerOnBus(); // false when the name is taken or there is no bus
    // What was posted so far, oldest first.
    QList<Posted> posted() const;
    void click(uint id);

private:
    friend class NotificationEndpoint;
    uint record(Posted posted);

    const QStringList m_capabilities;
    mutable QMutex m_mutex;
    QList<Posted> m_posted;
    uint m_next = 1;
    QThread m_thread;
    NotificationEndpoint *m_endpoint;
    bool m_registered = false;
};
