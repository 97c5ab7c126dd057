#include "platform/NotificationHub.h"

#include <QSignalSpy>
#include <QTest>

// The in-process notifications: each name reaches its receivers at once with the window it
// was posted for, and the hub knows whether anything answers a synchronization.
class TestNotificationHub : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void postsCarryTheirWindow_data()
    {
        QTest::addColumn<bool>("sync");
        QTest::newRow("QuillmereFilterFiles") << false;
        QTest::newRow("QuillmereSyncFiles") << true;
    }

    void postsCarryTheirWindow()
    {
        QFETCH(bool, sync);
        NotificationHub &hub = NotificationHub::instance();
        QSignalSpy filter(&hub, &NotificationHub::filterFiles);
        QSignalSpy synchronize(&hub, &NotificationHub::syncFiles);
        QObject window;
        if (sync)
            hub.postSyncFiles(&window);
        else
            hub.postFilterFiles(&window);
        // Delivered before the post returns, and only under its own name.
        QSignalSpy &posted = sync ? synchronize : filter;
        const QSignalSpy &other = sync ? filter : synchronize;
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.first().first().value<QObject *>(), &window);
        QCOMPARE(other.size(), 0);

        // A post for no window at all.
        if (sync)
            hub.postSyncFiles(nullptr);
        else
            hub.postFilterFiles(nullptr);
        QCOMPARE(posted.size(), 2);
        QCOMPARE(posted.last().first().value<QObject *>(), nullptr);
    }

    void syncAnsweredFollowsItsReceivers()
    {
        NotificationHub &hub = NotificationHub::instance();
        // What earlier receivers' going told is delivered before counting here.
        QCoreApplication::sendPostedEvents(&hub);
        QVERIFY(!hub.syncAnswered());
        QSignalSpy changed(&hub, &NotificationHub::receiversChanged);
        {
            QObject panel;
            connect(&hub, &NotificationHub::syncFiles, &panel, [] {});
            QVERIFY(hub.syncAnswered());
            QCOMPARE(changed.size(), 1);
            // A receiver of the other name does not answer a synchronization.
            QObject lists;
            connect(&hub, &NotificationHub::filterFiles, &lists, [] {});
            QCOMPARE(changed.size(), 2);
        }
        // Both receivers gone.
        QVERIFY(!hub.syncAnswered());
        QTRY_COMPARE(changed.size(), 4);
        QVERIFY(!hub.syncAnswered());
    }
};

QTEST_GUILESS_MAIN(TestNotificationHub)
#include "tst_notificationhub.moc"
