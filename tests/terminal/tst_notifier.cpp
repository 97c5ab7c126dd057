#include "NotificationServer.h"
#include "PrivateBus.h"
#include "QueuedEvents.h"
#include "platform/DesktopNotifications.h"
#include "terminal/ui/Notifier.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

// A click on a notification brings the window that posted it to the front.
class TestNotifier : public QObject {
    Q_OBJECT
    PrivateBus m_bus;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_bus.start(), qPrintable(m_bus.error())); }

    void clickFrontsThePostingWindow()
    {
        NotificationServer server;
        QVERIFY(server.registerOnBus());
        QWidget first;
        QWidget second;
        auto *pane = new QWidget(&second); // posted from a pane inside the window
        first.show();
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));

        Notifier::post(QStringLiteral("web1"), QStringLiteral("Build: done"), &first);
        Notifier::post(QStringLiteral("db1"), QStringLiteral("Bell"), pane);
        Notifier::post(QStringLiteral("nowhere"), QStringLiteral("x"), nullptr);
        QTRY_COMPARE(server.posted().size(), 3);
        QVERIFY(Notifier::windowNumbered(1) || Notifier::windowNumbered(2));

        first.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &first);
        server.click(server.posted().at(1).id);
        QTRY_COMPARE(QApplication::activeWindow(), &second);
        server.click(server.posted().at(0).id);
        QTRY_COMPARE(QApplication::activeWindow(), &first);
        // No window: nothing to bring forward, nothing breaks. The click has been handled once
        // it is reported (the window is brought forward as it is).
        QSignalSpy clicked(&DesktopNotifications::shared(), &DesktopNotifications::clicked);
        server.click(server.posted().at(2).id);
        QVERIFY(clicked.wait(QuillmereTryMs));
        runQueuedEvents();
        QCOMPARE(QApplication::activeWindow(), &first);
    }
};

QTEST_MAIN(TestNotifier)
#include "tst_notifier.moc"
