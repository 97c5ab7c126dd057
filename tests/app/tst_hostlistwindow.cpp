#include "app/ui/HostListWindow.h"

#include <QTest>

class TestHostListWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsTheMainWindow()
    {
        HostListWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QStringLiteral("Quillmere"));
        QVERIFY(!window.grab().isNull());
    }
};

QTEST_MAIN(TestHostListWindow)
#include "tst_hostlistwindow.moc"
