#include "platform/ProcessHardening.h"

#include <QTest>
#include <sys/prctl.h>

// A process of its own: the flag cannot be taken back, and other tests read their own
// /proc files.
class TestProcessHardening : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void processIsNotDumpable()
    {
        QCOMPARE(::prctl(PR_GET_DUMPABLE), 1);
        QVERIFY(ProcessHardening::apply());
        QCOMPARE(::prctl(PR_GET_DUMPABLE), 0);
    }
};

QTEST_GUILESS_MAIN(TestProcessHardening)
#include "tst_processhardening.moc"
