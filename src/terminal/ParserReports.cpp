/*
 * Merges reports into one pending record under a mutex. Setters go through add, which tells the
 * caller whether to schedule a delivery, and take empties the record.
 */
#include "terminal/ParserReports.h"

#include <utility>

template <typename Change> bool ParserReports::add(Change change)
{
    std::lock_guard guard(m_mutex);
    change(m_reports);
    // The old flag value decides: the first report gets true, later ones false until take.
    return !std::exchange(m_waiting, true);
}

bool ParserReports::title(const QString &title)
{
    return add([&title](Reports &reports) { reports.title = title; });
}

bool ParserReports::directory(const QString &directory)
{
    return add([&directory](Reports &reports) { reports.directory = directory; });
}

bool ParserReports::clipboard(const QByteArray &text)
{
    return add([&text](Reports &reports) { reports.clipboard = text; });
}

bool ParserReports::notification(const QString &text)
{
    return add([&text](Reports &reports) {
        if (reports.notifications.size() >= MaxNotifications)
            reports.notifications.removeFirst();
        reports.notifications.append(text);
    });
}

bool ParserReports::bell()
{
    return add([](Reports &reports) { reports.bell = true; });
}

ParserReports::Reports ParserReports::take()
{
    std::lock_guard guard(m_mutex);
    // Cleared under the same lock that empties the record, so a report arriving afterwards asks
    // for a new delivery.
    m_waiting = false;
    return std::exchange(m_reports, {});
}
