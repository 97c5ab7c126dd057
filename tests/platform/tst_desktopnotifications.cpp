#include "NotificationServer.h"
#include "PrivateBus.h"
#include "platform/DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QTest>

class TestDesktopNotifications : public QObject {
    Q_OBJECT
    PrivateBus m_bus;
    std::unique_ptr<NotificationServer> m_server;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_bus.start(), qPrintable(m_bus.error())); }

    void postsPlainShortTextsAndReportsClicks()
    {
        auto &notifications = DesktopNotifications::shared();
        // Nothing listens yet: the notification is dropped, not kept for later. A call of this
        // connection after it reaches the bus after it: once it is answered, the bus has found
        // no one for the notification's query.
        notifications.post(QStringLiteral("early"), QStringLiteral("b"), 1);
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.freedesktop.Notifications")));

        m_server = std::make_unique<NotificationServer>(QStringList{
            QStringLiteral("body"), QStringLiteral("actions"), QStringLiteral("body-markup")});
        QVERIFY(m_server->registerOnBus());
        notifications.post(QStringLiteral("web1"), QStringLiteral("<a href=\"x\">done</a> & ok"),
                           7);
        notifications.post(QString(200, QLatin1Char('t')), QString(5000, QLatin1Char('b')), 9);
        notifications.post(QStringLiteral("no window"), QStringLiteral("b"), 0);
        QTRY_COMPARE(m_server->posted().size(), 3);
        QCOMPARE(m_server->posted().at(0).summary, QStringLiteral("web1"));

        const auto first = m_server->posted().at(0);
        QCOMPARE(first.body, QStringLiteral("&lt;a href=&quot;x&quot;&gt;done&lt;/a&gt; &amp; ok"));
        QVERIFY(first.actions.contains(QStringLiteral("default")));
        const auto second = m_server->posted().at(1);
        QCOMPARE(second.summary.size(), DesktopNotifications::MaxTitle);
        QVERIFY(second.summary.endsWith(QStringLiteral("\u2026")));
        QCOMPARE(second.body.size(), DesktopNotifications::MaxBody);

        // Each click names the window that posted, also when it comes at once.
        QSignalSpy clicked(&notifications, &DesktopNotifications::clicked);
        m_server->click(second.id);
        m_server->click(first.id);
        m_server->click(m_server->posted().at(2).id);
        QTRY_COMPARE(clicked.count(), 3);
        QCOMPARE(clicked.at(0).at(0).toULongLong(), 9u);
        QCOMPARE(clicked.at(1).at(0).toULongLong(), 7u);
        QCOMPARE(clicked.at(2).at(0).toULongLong(), 0u);
        // A second click on a closed notification is not reported again: the next report is
        // that of a click after it.
        m_server->click(first.id);
        notifications.post(QStringLiteral("later"), QStringLiteral("b"), 5);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->posted().size(), 4, QuillmereTryMs);
        m_server->click(m_server->posted().at(3).id);
        QTRY_COMPARE_WITH_TIMEOUT(clicked.count(), 4, QuillmereTryMs);
        QCOMPARE(clicked.at(3).at(0).toULongLong(), 5u);
    }
};

QTEST_GUILESS_MAIN(TestDesktopNotifications)
#include "tst_desktopnotifications.moc"
