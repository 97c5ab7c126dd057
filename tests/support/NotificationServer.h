#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// A freedesktop notification server for tests: records what is posted and can click a
// notification. Register it on the session bus before the code under test posts.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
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
    ~NotificationServer() override;
    bool registerOnBus(); // false when the name is taken or there is no bus
    const QList<Posted> &posted() const { return m_posted; }
    void click(uint id);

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
    void received();

private:
    QStringList m_capabilities;
    QList<Posted> m_posted;
    uint m_next = 1;
    bool m_registered = false;
};
