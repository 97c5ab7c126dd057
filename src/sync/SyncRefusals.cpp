#include "sync/SyncRefusals.h"

#include <QHash>
#include <algorithm>

std::optional<QString> SyncRefusals::text() const
{
    if (m_messages.isEmpty())
        return std::nullopt;
    if (m_messages.size() == 1)
        return m_messages.constFirst();
    // Each reason once, in the order first given, with the items it left out.
    QStringList reasons;
    QHash<QString, int> counts;
    for (const QString &message : m_messages) {
        if (!counts.contains(message))
            reasons.append(message);
        ++counts[message];
    }
    // More than a few reasons would fill the line: the rest are counted.
    constexpr qsizetype ToldReasons = 3;
    QStringList parts;
    qsizetype told = 0;
    for (qsizetype i = 0; i < std::min(reasons.size(), ToldReasons); ++i) {
        const int count = counts.value(reasons.at(i));
        parts.append(tr("%n item(s): %1", nullptr, count).arg(reasons.at(i)));
        told += count;
    }
    if (const qsizetype rest = m_messages.size() - told; rest > 0)
        parts.append(tr("Quillmere left out %n more item(s).", nullptr, int(rest)));
    return parts.join(QLatin1Char(' '));
}
