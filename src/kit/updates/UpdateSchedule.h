#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

// How often the application looks for a newer release, as the user chose it.
class UpdateSchedule {
public:
    // In the order of the schedule picker.
    enum Value { Never, AtStart, Daily, Weekly };

    // The choice is stored under Settings::Schedule.

    constexpr UpdateSchedule() = default;
    constexpr UpdateSchedule(Value value) : m_value(value) {}

    static QList<UpdateSchedule> allCases();
    // Exactly "never", "atStart", "daily" or "weekly" (letter case counts); none otherwise.
    static std::optional<UpdateSchedule> fromRawValue(const QString &raw);

    constexpr Value value() const { return m_value; }
    constexpr operator Value() const { return m_value; }
    QString rawValue() const;
    QString id() const { return rawValue(); }
    // Translated, for the picker.
    QString title() const;
    // Daily and weekly schedules are the updater's automatic checks, at this interval in
    // seconds; the others have none.
    bool automaticChecks() const { return m_value == Daily || m_value == Weekly; }
    std::optional<qint64> interval() const;

private:
    Value m_value = Never;
};

Q_DECLARE_METATYPE(UpdateSchedule)
