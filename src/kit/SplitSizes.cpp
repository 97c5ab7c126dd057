#include "kit/SplitSizes.h"

#include <algorithm>
#include <cmath>

double SplitSizes::firstSize(double total, double share, double minFirst, double minSecond)
{
    // With total 500, share 0.9 and minimums 100 and 150, the wanted 450 is capped at 349, leaving
    // 150 after the line. With total 200 the cap would be 49, so minFirst lifts it to 100.
    return std::min(std::max(minFirst, total * share),
                    std::max(minFirst, total - minSecond - Line));
}

double SplitSizes::secondSize(double total, double firstSize)
{
    return std::max(0.0, total - firstSize - Line);
}

double SplitSizes::draggedShare(double share, double translation, double total, bool reversed)
{
    // The floor of 1 avoids dividing by zero. Moving 50 within 500 adds 0.1 to the share, or takes
    // it away when reversed.
    double delta = translation / std::max(total, 1.0);
    if (reversed)
        delta = -delta;
    return std::clamp(share + delta, MinShare, MaxShare);
}

double SplitSizes::share(const QVariant &stored, double fallback)
{
    if (!stored.isValid())
        return fallback;
    bool ok = false;
    // Text as a person may write it into the file, with blanks around the number.
    const double value = stored.typeId() == QMetaType::QString
                             ? stored.toString().trimmed().toDouble(&ok)
                             : stored.toDouble(&ok);
    // Text such as "inf" or "nan" converts successfully, hence the separate finite check.
    return ok && std::isfinite(value) ? value : fallback;
}
