/*
 * Works out a rate and a time left from successive meter readings, measured against each file's
 * first one in m_starts. shown() clears sftp's figures, then fills in its own one after the other
 * and returns early where the next has no basis, so a rate can come without a time left.
 */
#include "transfers/RunRate.h"

#include <algorithm>
#include <cmath>

SFTP::Progress RunRate::shown(const SFTP::Progress &meter, Clock::time_point at)
{
    if (!meter.transferred)
        return meter;
    SFTP::Progress result = meter;
    result.bytesPerSecond.reset();
    result.timeLeft.reset();
    const qint64 bytes = *meter.transferred;
    const auto known = m_starts.constFind(meter.file);
    if (known == m_starts.constEnd()) {
        m_starts.insert(meter.file, Start{bytes, at});
        return result;
    }
    const double seconds = std::chrono::duration<double>(at - known->at).count();
    if (seconds <= 0)
        return result;
    // A count below the first reading is taken as no growth, so the rate can't turn negative.
    const double rate = double(std::max<qint64>(0, bytes - known->bytes)) / seconds;
    result.bytesPerSecond = rate;
    // The meter shows whole percents, cut down: the file's size is taken from the middle of
    // the percent shown.
    const long percent = std::lround(meter.fraction * 100);
    if (rate <= 0 || percent < 1)
        return result;
    // With 81 MB there at 40 percent, the size is 81 * 100 / 40.5 = 200 MB; the 119 MB left take 7
    // seconds at 17 MB a second.
    const double size =
        percent >= 100 ? double(bytes) : double(bytes) * 100 / (double(percent) + 0.5);
    const double left = std::max(0.0, size - double(bytes)) / rate;
    result.timeLeft = timeText(qint64(std::llround(left)));
    return result;
}

QString RunRate::timeText(qint64 seconds)
{
    // 65 gives "01:05" and 3725 gives "1:02:05".
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    const QString rest = QStringLiteral("%1:%2")
                             .arg(minutes, 2, 10, QLatin1Char('0'))
                             .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return hours ? QStringLiteral("%1:%2").arg(hours).arg(rest) : rest;
}
