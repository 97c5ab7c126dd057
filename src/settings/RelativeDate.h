#pragma once

#include <QString>

class QDateTime;

// A moment said relative to another in words, with whole units: "now", "5 minutes ago",
// "yesterday", "3 days ago", "last week", "in 2 hours". Days, weeks, months and years count
// calendar days in the local time zone, so that a check made late yesterday evening is
// "yesterday" this morning.
namespace RelativeDate {

QString text(const QDateTime &when, const QDateTime &now);
// "Last checked " and text(when, now).
QString lastChecked(const QDateTime &when, const QDateTime &now);

} // namespace RelativeDate
