/*
 * Formats and parses numbers through a copy of the locale whose options leave out group separators
 * in writing and refuse them in reading, so both directions follow one rule.
 */
#include "platform/Ungrouped.h"

#include <QLocale>

namespace {

QLocale withoutGroups(const QLocale &locale)
{
    QLocale shown = locale;
    // With an English locale, 1234567 is written "1234567" and "1,234" is rejected.
    shown.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return shown;
}

} // namespace

namespace Ungrouped {

QString text(qint64 value)
{
    return text(value, QLocale());
}

QString text(qint64 value, const QLocale &locale)
{
    return withoutGroups(locale).toString(value);
}

QString text(double value, int decimals, const QLocale &locale)
{
    return withoutGroups(locale).toString(value, 'f', decimals);
}

std::optional<qint64> number(const QString &text, const QLocale &locale)
{
    bool ok = false;
    const qint64 value = withoutGroups(locale).toLongLong(text, &ok);
    if (ok)
        return value;
    return std::nullopt;
}

} // namespace Ungrouped
