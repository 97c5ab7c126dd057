#pragma once

#include "remote/SFTPText.h"

#include <QHash>
#include <QString>
#include <chrono>

// The rate and the time left that a transfer's row shows, from sftp's meter. sftp's own rate
// is an average that starts from its first second and lags behind for long, and far behind
// after a resume, whose first reading counts the part already there: a resumed run read
// "944.8 kB/s · 02:15 left" while it moved 8 MB a second. Here the rate is the bytes that
// came since the run's first reading of a file, over the time since that reading, and the time
// left is what is left of the file at that rate. One object serves one run (one sftp batch,
// whose files each start their own count). Main thread only.
class RunRate {
public:
    using Clock = std::chrono::steady_clock;

    // The reading as shown: the meter's file and fraction, with this run's rate and time left
    // (none at a file's first reading, which only starts its count; no time left while
    // nothing moved or less than a percent is there). A meter whose amount can't be read is
    // shown as sftp printed it.
    SFTP::Progress shown(const SFTP::Progress &meter, Clock::time_point at);

    // A time left as sftp prints one: minutes and seconds, hours in front when there are any.
    static QString timeText(qint64 seconds);

private:
    struct Start {
        qint64 bytes;
        Clock::time_point at;
    };
    // The first reading of each file of the run, by the meter's file name.
    QHash<QString, Start> m_starts;
};
