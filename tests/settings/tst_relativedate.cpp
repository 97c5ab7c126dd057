/*
 * Checks the wording of RelativeDate for past and future moments. Each row of the table gives a
 * moment and the expected English text, and the test passes that moment together with a fixed now,
 * so the result does not depend on the clock. The zone and the language are set once, before the
 * table is built.
 */
#include "TempSettings.h"
#include "kit/AppLanguage.h"
#include "settings/RelativeDate.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

// Dates in words against a fixed now, in a fixed zone (the calendar days are local ones).
class TestRelativeDate : public QObject {
    Q_OBJECT
    TempSettings m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        // Must come before the first local QDateTime is used: those below are built without a zone
        // and so take the system's.
        qputenv("TZ", "UTC");
        AppLanguage::install(m_settings.defaults()); // the English forms for one and for more
    }

    void text_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("expected");
        // The same moment as in text() below. The offsets here are counted from it, so the two
        // must be changed together.
        const QDateTime now(QDate(2026, 3, 18), QTime(10, 30));
        QTest::newRow("now") << now << "now";
        QTest::newRow("seconds") << now.addSecs(-1) << "1 second ago";
        QTest::newRow("59 seconds") << now.addSecs(-59) << "59 seconds ago";
        QTest::newRow("a minute") << now.addSecs(-60) << "1 minute ago";
        QTest::newRow("hours, same day") << now.addSecs(-3 * 3600) << "3 hours ago";
        // Just 10 hours and 40 minutes before now, but on the previous calendar day, so the day
        // decides and not the hours.
        QTest::newRow("late yesterday")
            << QDateTime(QDate(2026, 3, 17), QTime(23, 50)) << "yesterday";
        QTest::newRow("two days") << now.addDays(-2) << "2 days ago";
        QTest::newRow("six days") << now.addDays(-6) << "6 days ago";
        QTest::newRow("a week") << now.addDays(-7) << "last week";
        QTest::newRow("three weeks") << now.addDays(-21) << "3 weeks ago";
        QTest::newRow("a month") << now.addMonths(-1) << "last month";
        // 27 calendar days before now: a month back would be 18 February, so this still counts in
        // weeks, and 27 / 7 gives 3 whole weeks.
        QTest::newRow("month not yet complete")
            << QDateTime(QDate(2026, 2, 19), QTime(9, 0)) << "3 weeks ago";
        QTest::newRow("five months") << now.addMonths(-5) << "5 months ago";
        QTest::newRow("a year") << now.addYears(-1) << "last year";
        // 16 March 2023, two days past the third full year; the extra days are dropped.
        QTest::newRow("three years") << now.addYears(-3).addDays(-2) << "3 years ago";
        QTest::newRow("ahead, minutes") << now.addSecs(120) << "in 2 minutes";
        QTest::newRow("ahead, tomorrow") << now.addDays(1) << "tomorrow";
    }
    void text()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, expected);
        const QDateTime now(QDate(2026, 3, 18), QTime(10, 30));
        QCOMPARE(RelativeDate::text(when, now), expected);
    }

    void lastChecked()
    {
        const QDateTime now(QDate(2026, 3, 18), QTime(10, 30));
        QCOMPARE(RelativeDate::lastChecked(now.addDays(-2), now),
                 QStringLiteral("Last checked 2 days ago"));
    }
};

QTEST_MAIN(TestRelativeDate)
#include "tst_relativedate.moc"
