#include "files/ColumnWidths.h"

#include <QSet>
#include <algorithm>
#include <cmath>

QList<double> ColumnWidths::scaled(const QList<double> &wanted, const QList<double> &least,
                                   double total)
{
    QList<double> result = wanted;
    const qsizetype count = std::min(wanted.size(), least.size());
    QSet<qsizetype> pinned;
    // Each pass pins at least one more column or ends, so there are never more passes than
    // columns.
    for (qsizetype pass = 0; pass < count; ++pass) {
        double pinnedLeast = 0;
        double freeWanted = 0;
        for (qsizetype i = 0; i < count; ++i) {
            if (pinned.contains(i))
                pinnedLeast += least.at(i);
            else
                freeWanted += wanted.at(i);
        }
        if (pinned.size() == count || freeWanted <= 0)
            break;
        bool pinnedNow = false;
        for (qsizetype i = 0; i < count; ++i) {
            if (pinned.contains(i))
                continue;
            result[i] = (total - pinnedLeast) * wanted.at(i) / freeWanted;
            if (result.at(i) < least.at(i)) {
                result[i] = least.at(i);
                pinned.insert(i);
                pinnedNow = true;
            }
        }
        if (!pinnedNow)
            break;
    }
    return result;
}

QList<double> ColumnWidths::fitted(const QList<double> &wanted, const QList<double> &least,
                                   const QList<double> &most, double total)
{
    QList<double> result = scaled(wanted, least, total);
    for (qsizetype i = 0; i < std::min(result.size(), most.size()); ++i)
        result[i] = std::min(result.at(i), most.at(i));
    return result;
}

double ColumnWidths::clamped(double wanted, double least, double most)
{
    return std::min(most, std::max(least, wanted));
}

double ColumnWidths::windowTarget(double available, double inset, double spacing, int count)
{
    return std::floor(available - 2 * inset - spacing * count) - 1;
}
