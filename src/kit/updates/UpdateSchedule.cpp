/*
 * Turns a schedule into its stored text, its translated title and its check interval, and reads
 * the stored text back, with one table behind both texts.
 */
#include "kit/updates/UpdateSchedule.h"

#include <QCoreApplication>

namespace {

struct Row {
    UpdateSchedule::Value value;
    const char *raw;
    const char *title;
};

// In the order of the enum, because row() uses the value as the index: Weekly is 3, so it must
// stay the fourth row.
const Row rows[] = {
    {UpdateSchedule::Never, "never", QT_TRANSLATE_NOOP("UpdateSchedule", "Never")},
    {UpdateSchedule::AtStart, "atStart", QT_TRANSLATE_NOOP("UpdateSchedule", "At Every Start")},
    {UpdateSchedule::Daily, "daily", QT_TRANSLATE_NOOP("UpdateSchedule", "Every Day")},
    {UpdateSchedule::Weekly, "weekly", QT_TRANSLATE_NOOP("UpdateSchedule", "Every Week")},
};

const Row &row(UpdateSchedule::Value value)
{
    return rows[int(value)];
}

} // namespace

QList<UpdateSchedule> UpdateSchedule::allCases()
{
    QList<UpdateSchedule> all;
    for (const Row &each : rows)
        all.append(each.value);
    return all;
}

std::optional<UpdateSchedule> UpdateSchedule::fromRawValue(const QString &raw)
{
    for (const Row &each : rows) {
        if (raw == QLatin1String(each.raw))
            return UpdateSchedule(each.value);
    }
    return std::nullopt;
}

QString UpdateSchedule::rawValue() const
{
    return QLatin1String(row(m_value).raw);
}

QString UpdateSchedule::title() const
{
    // The context must be the one the table's titles were marked with, or no translation is found.
    return QCoreApplication::translate("UpdateSchedule", row(m_value).title);
}

std::optional<qint64> UpdateSchedule::interval() const
{
    // One day and one week in seconds: 24 * 3600 = 86400, and seven times that is 604800.
    switch (m_value) {
    case Daily:
        return 86400;
    case Weekly:
        return 604800;
    default:
        return std::nullopt;
    }
}
