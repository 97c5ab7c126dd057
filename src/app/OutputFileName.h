#pragma once

#include <QDateTime>
#include <QString>

// The name offered when a terminal's output is saved: "<title> yyyy-MM-dd HH.mm.txt", the
// date and time written the same in every locale, in the time zone of `at`. Characters of the
// title that would leave the chosen folder or make an unreadable name ("/" and control
// characters) become "-".
namespace OutputFileName {
QString make(const QString &title, const QDateTime &at);
} // namespace OutputFileName
