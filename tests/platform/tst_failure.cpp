#include "platform/Cancellation.h"
#include "platform/Failure.h"

#include <QSignalSpy>
#include <QTest>
#include <cstring>

// The base every layer's failure derives from: what() must say the same as message(), in
// UTF-8, for logs and test output.
class TestFailure : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void whatIsTheMessageInUtf8_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("plain") << QStringLiteral("op returned no password.");
        QTest::newRow("beyond Latin-1") << QStringLiteral("Kein Schlüssel für „café“ – 鍵");
        QTest::newRow("empty") << QString();
    }

    void whatIsTheMessageInUtf8()
    {
        QFETCH(QString, message);
        try {
            throw Failure(message);
        } catch (const std::exception &failure) {
            QCOMPARE(QString::fromUtf8(failure.what()), message);
            QCOMPARE(std::strlen(failure.what()), size_t(message.toUtf8().size()));
        }
    }

    // A cancellation says so once, and from then on throws a Cancelled, which is a Failure.
    void cancelledSaysSo()
    {
        Cancellation cancellation;
        QSignalSpy cancelled(&cancellation, &Cancellation::cancelled);
        cancellation.throwIfCancelled();
        cancellation.cancel();
        cancellation.cancel();
        QCOMPARE(cancelled.count(), 1);
        QVERIFY(cancellation.isCancelled());
        try {
            cancellation.throwIfCancelled();
            QFAIL("nothing was thrown");
        } catch (const Failure &failure) {
            QVERIFY(dynamic_cast<const Cancelled *>(&failure));
            QCOMPARE(failure.message(), QStringLiteral("Cancelled."));
        }
    }
};

QTEST_GUILESS_MAIN(TestFailure)
#include "tst_failure.moc"
