/*
 * Splits the lines of an sftp batch so that its units can run side by side, or strips the marks so
 * that they run as one. of() walks the lines once, in three stretches: up to the first UnitMark,
 * the units up to a GatheredMark, and the rest. Where splitting would not pay or could change the
 * outcome it gives nullopt, and whole() makes the form without marks. part() turns one stretch
 * back into a batch.
 */
#include "remote/SpreadBatch.h"

#include "remote/SFTPBatch.h"

namespace {

bool isMark(const QString &line)
{
    return line == SFTPBatch::UnitMark || line == SFTPBatch::GatheredMark;
}

// A line that changes the folder later lines start from, with or without sftp's "-".
bool changesFolder(const QString &line)
{
    const QStringView command = QStringView(line).mid(line.startsWith(QLatin1Char('-')) ? 1 : 0);
    return command.startsWith(QLatin1String("cd ")) || command.startsWith(QLatin1String("lcd "));
}

} // namespace

std::optional<SpreadBatch> SpreadBatch::of(const QStringList &lines, int lanes)
{
    const qsizetype first = lines.indexOf(SFTPBatch::UnitMark);
    if (first < 0 || lanes < 2)
        return std::nullopt;
    SpreadBatch spread;
    for (qsizetype index = 0; index < first; ++index) {
        const QString &line = lines.at(index);
        if (changesFolder(line) || line == SFTPBatch::GatheredMark)
            return std::nullopt;
        if (line == SFTPBatch::ProgressLine)
            spread.progress = true;
        else
            spread.before.append(line);
    }
    QList<QStringList> units;
    qsizetype index = first;
    // The first line here is a UnitMark, so units has an entry before any line is appended to its
    // last one.
    for (; index < lines.size(); ++index) {
        const QString &line = lines.at(index);
        if (line == SFTPBatch::GatheredMark)
            break;
        if (line == SFTPBatch::UnitMark)
            units.append(QStringList());
        else
            units.last().append(line);
    }
    // The increment steps over the GatheredMark. Without one, index is already at the end and
    // after stays empty.
    for (++index; index < lines.size(); ++index) {
        const QString &line = lines.at(index);
        if (isMark(line))
            return std::nullopt;
        spread.after.append(line);
    }
    const qsizetype count = std::min<qsizetype>(lanes, units.size());
    if (count < 2)
        return std::nullopt;
    // Dealt in turn: five units on three lanes give units 0 and 3, 1 and 4, and 2. A lane is a
    // flat list, with its units in batch order.
    spread.lanes.resize(count);
    for (qsizetype unit = 0; unit < units.size(); ++unit)
        spread.lanes[unit % count].append(units.at(unit));
    return spread;
}

QStringList SpreadBatch::whole(const QStringList &lines)
{
    if (!lines.contains(SFTPBatch::UnitMark) && !lines.contains(SFTPBatch::GatheredMark))
        return lines;
    QStringList kept;
    kept.reserve(lines.size());
    for (const QString &line : lines) {
        if (!isMark(line))
            kept.append(line);
    }
    return kept;
}

QStringList SpreadBatch::part(const QStringList &lines) const
{
    if (!progress)
        return lines;
    QStringList withMeter{SFTPBatch::ProgressLine};
    withMeter.append(lines);
    return withMeter;
}
