#include "NotificationServer.h"
#include "PrivateBus.h"
#include "platform/DesktopNotifications.h"

#include <QSignalSpy>
#include <QTest>

class TestDesktopNotifications : public QObject {
    Q_OBJECT
    PrivateBus m_bus;
    std::unique_ptr<NotificationServer> m_server;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_bus.start(), qPrintable(m_bus.error())); }

    // Nothing listens yet: posting does nothing and reports nothing.
    void noServerIsQuiet()
    {
        DesktopNotifications::shared().post(QStringLiteral("t"), QStringLiteral("b"), 1);
        QTest::qWait(50);
    }

    void postsPlainShortTextsAndReportsClicks()
    {
        m_server = std::make_unique<NotificationServer>(QStringList{
            QStringLiteral("body"), QStringLiteral("actions"), QStringLiteral("body-markup")});
        QVERIFY(m_server->registerOnBus());
        QSignalSpy received(m_server.get(), &NotificationServer::received);
        auto &notifications = DesktopNotifications::shared();
        notifications.post(QStringLiteral("web1"), QStringLiteral("<a href=\"x\">done</a> & ok"),
                           7);
        notifications.post(QString(200, QLatin1Char('t')), QString(5000, QLatin1Char('b')), 9);
        QTRY_COMPARE(m_server->posted().size(), 2);

        const auto first = m_server->posted().at(0);
        QCOMPARE(first.summary, QStringLiteral("web1"));
        QCOMPARE(first.body, QStringLiteral("&lt;a href=&quot;x&quot;&gt;done&lt;/a&gt; &amp; ok"));
        QVERIFY(first.actions.contains(QStringLiteral("default")));
        const auto second = m_server->posted().at(1);
        QCOMPARE(second.summary.size(), DesktopNotifications::MaxTitle);
        QVERIFY(second.summary.endsWith(QStringLiteral("\u2026")));
        QCOMPARE(second.body.size(), DesktopNotifications::MaxBody);

        // Each click names the window that posted.
        QSignalSpy clicked(&notifications, &DesktopNotifications::clicked);
        // A click can come before the poster has the id back: click until it lands. A
        // click closes the notification, so later clicks on it are not reported.
        QTRY_VERIFY_WITH_TIMEOUT((m_server->click(second.id), clicked.count() == 1), 3000);
        QTRY_VERIFY_WITH_TIMEOUT((m_server->click(first.id), clicked.count() == 2), 3000);
        QTest::qWait(20);
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(clicked.at(0).at(0).toULongLong(), 9u);
        QCOMPARE(clicked.at(1).at(0).toULongLong(), 7u);
    }
};

QTEST_GUILESS_MAIN(TestDesktopNotifications)
#include "tst_desktopnotifications.moc"
