#include "transfers/RunRate.h"

#include <QTest>

namespace {

using Clock = RunRate::Clock;
constexpr qint64 MB = 1000 * 1000;

// A reading of the meter: sftp's own rate and time left, as it printed them.
SFTP::Progress reading(const QString &file, int percent, qint64 transferred)
{
    SFTP::Progress meter;
    meter.file = file;
    meter.fraction = percent / 100.0;
    meter.transferred = transferred;
    meter.bytesPerSecond = 944.8 * 1024;
    meter.timeLeft = QStringLiteral("02:15");
    return meter;
}

// One reading of a run: when it came (milliseconds into the run), the meter, and what the row
// shows of it: the rate in bytes a second (negative: none) and the time left.
struct Step {
    int ms;
    SFTP::Progress meter;
    double rate;
    std::optional<QString> left;
};

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

// The rate and time left of a run: the bytes that came since the run's first reading of the
// file over the time since; sftp's lagging average is not shown.
class TestRunRate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shown_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        const QString big = QStringLiteral("big.bin");
        // A resume at 59 % of 100 MB moving 8 MB a second: sftp read "944.8 kB/s, 02:15 left".
        QTest::newRow("resumed") << QList<Step>{
            {0, reading(big, 59, 59 * MB), -1, std::nullopt},
            {1000, reading(big, 67, 67 * MB), 8.0 * MB, QStringLiteral("00:04")},
            {2000, reading(big, 75, 75 * MB), 8.0 * MB, QStringLiteral("00:03")},
            {4000, reading(big, 91, 91 * MB), 8.0 * MB, QStringLiteral("00:01")}};
        QTest::newRow("a fresh run")
            << QList<Step>{{0, reading(big, 0, 0), -1, std::nullopt},
                           {500, reading(big, 0, MB / 2), 1.0 * MB, std::nullopt},
                           {2000, reading(big, 2, 2 * MB), 1.0 * MB, QStringLiteral("01:18")}};
        QTest::newRow("nothing moved yet")
            << QList<Step>{{0, reading(big, 40, 40 * MB), -1, std::nullopt},
                           {1000, reading(big, 40, 40 * MB), 0.0, std::nullopt}};
        QTest::newRow("hours left")
            << QList<Step>{{0, reading(big, 2, 100 * MB), -1, std::nullopt},
                           {10000, reading(big, 2, 110 * MB), 1.0 * MB, QStringLiteral("1:11:30")}};
        QTest::newRow("the end") << QList<Step>{
            {0, reading(big, 50, 50 * MB), -1, std::nullopt},
            {5000, reading(big, 100, 100 * MB), 10.0 * MB, QStringLiteral("00:00")}};
        // A batch of files: each file's first reading starts its own count.
        QTest::newRow("the next file of the batch") << QList<Step>{
            {0, reading(big, 10, 10 * MB), -1, std::nullopt},
            {1000, reading(big, 30, 30 * MB), 20.0 * MB, QStringLiteral("00:03")},
            {1500, reading(QStringLiteral("next.bin"), 20, 4 * MB), -1, std::nullopt},
            {2500, reading(QStringLiteral("next.bin"), 60, 12 * MB), 8.0 * MB,
             QStringLiteral("00:01")}};
        // Without an amount there is nothing to count: the meter as sftp printed it.
        SFTP::Progress unread = reading(big, 50, 0);
        unread.transferred.reset();
        QTest::newRow("an amount that can't be read")
            << QList<Step>{{0, unread, 944.8 * 1024, QStringLiteral("02:15")},
                           {1000, unread, 944.8 * 1024, QStringLiteral("02:15")}};
    }
    void shown()
    {
        QFETCH(QList<Step>, steps);
        RunRate rate;
        const Clock::time_point start = Clock::now();
        for (const Step &step : std::as_const(steps)) {
            const SFTP::Progress shown =
                rate.shown(step.meter, start + std::chrono::milliseconds(step.ms));
            QCOMPARE(shown.file, step.meter.file);
            QCOMPARE(shown.fraction, step.meter.fraction);
            QCOMPARE(shown.transferred, step.meter.transferred);
            if (step.rate < 0) {
                QCOMPARE(shown.bytesPerSecond, std::nullopt);
            } else {
                QVERIFY(shown.bytesPerSecond);
                QCOMPARE(*shown.bytesPerSecond, step.rate);
            }
            QCOMPARE(shown.timeLeft, step.left);
        }
    }
};

QTEST_APPLESS_MAIN(TestRunRate)
#include "tst_runrate.moc"
