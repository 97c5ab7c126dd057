#pragma once

#include <QtGlobal>
#include <cmath>
#include <optional>

// Times given as seconds since 1970 in a floating-point number, as find's %T@ prints them,
// turned into whole numbers by a checked conversion: a server may print any number there, and
// converting one that is not finite or lies beyond the integer's range is undefined.
namespace EpochSeconds {

// About three million years either side of 1970: far beyond any file's time, and well within
// what a 64-bit count of milliseconds and a QDateTime hold.
constexpr double Limit = 1e14;

inline bool inRange(double seconds)
{
    return std::isfinite(seconds) && std::fabs(seconds) <= Limit;
}

// The whole seconds at or before the time; none when it is out of range.
inline std::optional<qint64> whole(double seconds)
{
    if (!inRange(seconds))
        return std::nullopt;
    return qint64(std::floor(seconds));
}

// The time to the nearest millisecond; none when it is out of range.
inline std::optional<qint64> milliseconds(double seconds)
{
    if (!inRange(seconds))
        return std::nullopt;
    return qint64(std::llround(seconds * 1000.0));
}

} // namespace EpochSeconds
