/*
 * Computes column widths as plain arithmetic on lists: sharing a total in proportion, filling the
 * available width, and moving a divider. filled() relies on scaled() when space runs short.
 */
#include "files/ColumnWidths.h"

#include <QSet>
#include <algorithm>
#include <cmath>

// Shares total in proportion to wanted, holding columns at their least. Wanted 100 and 300 with
// leasts 60 and 50 in 200: the first pass gives 50 and 150 and pins the first at 60, the second
// gives the other 140.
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
        // Also keeps the division below from dividing by zero.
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

QList<int> ColumnWidths::filled(const QList<int> &widths, const QList<int> &least, qsizetype fill,
                                int available)
{
    QList<int> result = widths;
    const qsizetype count = std::min(widths.size(), least.size());
    if (fill < 0 || fill >= count)
        return result;
    int others = 0;
    for (qsizetype i = 0; i < count; ++i) {
        if (i == fill)
            continue;
        result[i] = std::max(result.at(i), least.at(i));
        others += result.at(i);
    }
    // With others of 100 and 200 and 400 available, the fill column gets 100 if its least allows
    // that.
    if (available - others >= least.at(fill)) {
        result[fill] = available - others;
        return result;
    }
    // The fill column at its least, the others share the rest in proportion to their widths.
    QList<double> wanted;
    QList<double> leastWidths;
    for (qsizetype i = 0; i < count; ++i) {
        wanted.append(i == fill ? least.at(fill) : result.at(i));
        leastWidths.append(least.at(i));
    }
    const QList<double> shares = scaled(wanted, leastWidths, available);
    int taken = 0;
    for (qsizetype i = 0; i < count; ++i) {
        if (i == fill)
            continue;
        // Leasts win over the available width, so when they add up to more, the result is wider
        // than available.
        result[i] = std::max(least.at(i), int(std::floor(shares.at(i))));
        taken += result.at(i);
    }
    // What rounding down left over goes to the fill column.
    result[fill] = std::max(least.at(fill), available - taken);
    return result;
}

QList<int> ColumnWidths::dragged(const QList<int> &widths, const QList<int> &least, qsizetype index,
                                 int width)
{
    QList<int> result = widths;
    if (index < 0 || index >= result.size())
        return result;
    // The next column pays for the growth down to its least: widths 100 and 80, dragged to 150
    // with a least of 60, become 150 and 60.
    const int grown = width - result.at(index);
    result[index] = width;
    const qsizetype next = index + 1;
    if (next < result.size())
        result[next] = std::max(least.value(next, 0), result.at(next) - grown);
    return result;
}

double ColumnWidths::clamped(double wanted, double least, double most)
{
    // If least exceeds most, most wins.
    return std::min(most, std::max(least, wanted));
}
