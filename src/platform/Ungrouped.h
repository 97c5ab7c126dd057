#pragma once

#include <QString>
#include <optional>

class QLocale;

// Numbers that a person types or reads back in a field (a port, a point size, a speed limit):
// in the locale's digits and decimal mark but without group separators, which would make the
// text shown differ from the text that reads back as the same value.
namespace Ungrouped {

QString text(qint64 value);
QString text(qint64 value, const QLocale &locale);
QString text(double value, int decimals, const QLocale &locale);

// The whole number typed in the locale's digits; none where a group separator or anything else
// that is not part of a number stands in it.
std::optional<qint64> number(const QString &text, const QLocale &locale);

} // namespace Ungrouped
