/*
 * Checks that OutputFileName::make() joins title, date and time as "title yyyy-MM-dd HH.mm.txt".
 * The rows of name_data() feed name(), and sameInEveryLocale() repeats one case under a changed
 * default locale. Each time is a fixed value with an explicit zone, so neither the clock nor the
 * zone of the machine affects a result.
 */
#include "app/OutputFileName.h"

#include <QTest>
#include <QTimeZone>

// The name offered for saved terminal output, at fixed times.
class TestOutputFileName : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void name_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("expected");

        const QTimeZone utc = QTimeZone::utc();
        const QDateTime morning(QDate(2025, 3, 7), QTime(9, 5), utc);
        QTest::newRow("named server") << "web" << morning << "web 2025-03-07 09.05.txt";
        QTest::newRow("address as title")
            << "10.0.0.5" << morning << "10.0.0.5 2025-03-07 09.05.txt";
        QTest::newRow("two digits everywhere")
            << "db" << QDateTime(QDate(2026, 1, 2), QTime(3, 4), utc) << "db 2026-01-02 03.04.txt";
        // Seconds are dropped, not rounded: 23:59:59 stays 23.59 instead of becoming 00.00 of the
        // next day.
        QTest::newRow("24-hour clock, last minute")
            << "db" << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59), utc)
            << "db 2024-12-31 23.59.txt";
        QTest::newRow("midnight") << "db" << QDateTime(QDate(2024, 2, 29), QTime(0, 0), utc)
                                  << "db 2024-02-29 00.00.txt";
        // 23:30 in Tokyo is 14:30 UTC, so a conversion to UTC would show up as 14.30.
        QTest::newRow("the time's own zone")
            << "db"
            << QDateTime(QDate(2025, 6, 30), QTime(23, 30), QTimeZone(QByteArray("Asia/Tokyo")))
            << "db 2025-06-30 23.30.txt";
        QTest::newRow("slash cannot leave the folder")
            << "../x" << morning << "..-x 2025-03-07 09.05.txt";
        // Tab, newline, U+0007, U+007F and U+0085 each become one "-".
        QTest::newRow("control characters") << QStringLiteral("a\tb\nc\u0007d\u007fe\u0085f")
                                            << morning << "a-b-c-d-e-f 2025-03-07 09.05.txt";
        QTest::newRow("other text kept") << QStringLiteral("Büro \\ rack:1 ✓") << morning
                                         << QStringLiteral("Büro \\ rack:1 ✓ 2025-03-07 09.05.txt");
        // The separating space stays, so the name begins with it.
        QTest::newRow("empty title") << "" << morning << " 2025-03-07 09.05.txt";
    }
    void name()
    {
        QFETCH(QString, title);
        QFETCH(QDateTime, at);
        QFETCH(QString, expected);
        QCOMPARE(OutputFileName::make(title, at), expected);
    }

    // Another language's number and date forms change nothing.
    void sameInEveryLocale()
    {
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
        const QString made = OutputFileName::make(
            QStringLiteral("web"), QDateTime(QDate(2025, 3, 7), QTime(9, 5), QTimeZone::utc()));
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the process-wide locale changed.
        QLocale::setDefault(before);
        QCOMPARE(made, QStringLiteral("web 2025-03-07 09.05.txt"));
    }
};

QTEST_GUILESS_MAIN(TestOutputFileName)
#include "tst_outputfilename.moc"
