/*
 * Puts the distance between two moments into words by trying units from the smallest to the
 * largest and taking the first that fits. Below an hour the elapsed seconds decide; above it the
 * local calendar days do, then whole months and years. The sign is split off first, so past and
 * future share the same thresholds and differ only in wording.
 */
#include "settings/RelativeDate.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {

struct Texts {
    Q_DECLARE_TR_FUNCTIONS(RelativeDate)
};

// Whole calendar months from `from` to `to`, not counting a last month that is not complete.
qint64 monthsBetween(const QDate &from, const QDate &to)
{
    // From 31 January to 28 February the difference is 1, but day 28 comes before day 31, so the
    // month is incomplete and the result is 0.
    qint64 months = (qint64(to.year()) - from.year()) * 12 + (to.month() - from.month());
    if (months > 0 && to.day() < from.day())
        --months;
    else if (months < 0 && to.day() > from.day())
        ++months;
    return months;
}

} // namespace

QString RelativeDate::text(const QDateTime &when, const QDateTime &now)
{
    // secsTo() gives 0 when either moment is invalid, which then reads as "now".
    const qint64 seconds = when.secsTo(now);
    const bool past = seconds >= 0;
    const qint64 elapsed = past ? seconds : -seconds;
    if (elapsed < 1)
        return Texts::tr("now");
    if (elapsed < 60)
        return past ? Texts::tr("%n second(s) ago", nullptr, int(elapsed))
                    : Texts::tr("in %n second(s)", nullptr, int(elapsed));
    if (elapsed < 3600)
        return past ? Texts::tr("%n minute(s) ago", nullptr, int(elapsed / 60))
                    : Texts::tr("in %n minute(s)", nullptr, int(elapsed / 60));
    const QDate day = when.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    const qint64 days = qAbs(day.daysTo(today));
    // Both tests matter: 23:00 seen at 08:00 is only 9 hours old, but days is 1, so it falls
    // through to "yesterday".
    if (elapsed < 86400 && days == 0)
        return past ? Texts::tr("%n hour(s) ago", nullptr, int(elapsed / 3600))
                    : Texts::tr("in %n hour(s)", nullptr, int(elapsed / 3600));
    if (days <= 1)
        return past ? Texts::tr("yesterday") : Texts::tr("tomorrow");
    if (days < 7)
        return past ? Texts::tr("%n day(s) ago", nullptr, int(days))
                    : Texts::tr("in %n day(s)", nullptr, int(days));
    const qint64 months = qAbs(past ? monthsBetween(day, today) : monthsBetween(today, day));
    // Here days runs from 7 to 30, so weeks is 1 to 4; 31 January seen on 28 February is "4 weeks
    // ago".
    if (months == 0) {
        const qint64 weeks = days / 7;
        if (weeks == 1)
            return past ? Texts::tr("last week") : Texts::tr("next week");
        return past ? Texts::tr("%n week(s) ago", nullptr, int(weeks))
                    : Texts::tr("in %n week(s)", nullptr, int(weeks));
    }
    if (months < 12) {
        if (months == 1)
            return past ? Texts::tr("last month") : Texts::tr("next month");
        return past ? Texts::tr("%n month(s) ago", nullptr, int(months))
                    : Texts::tr("in %n month(s)", nullptr, int(months));
    }
    // Rounded down: 23 months still give 1, "last year".
    const qint64 years = months / 12;
    if (years == 1)
        return past ? Texts::tr("last year") : Texts::tr("next year");
    return past ? Texts::tr("%n year(s) ago", nullptr, int(years))
                : Texts::tr("in %n year(s)", nullptr, int(years));
}

QString RelativeDate::lastChecked(const QDateTime &when, const QDateTime &now)
{
    return Texts::tr("Last checked %1").arg(text(when, now));
}
