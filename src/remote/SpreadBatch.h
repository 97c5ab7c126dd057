#pragma once

#include <QList>
#include <QStringList>
#include <optional>

// A batch whose units (SFTPBatch::unit()) run in several sftp sessions at once: the lines
// before the units, the units dealt out in turn to the lanes, and the lines after them. Many
// small files go several times as fast so: each file costs a few round trips to the server,
// which one session makes one after the other.
struct SpreadBatch {
    // The batch enables sftp's progress meter: each part does so again, as each is a session
    // of its own.
    bool progress = false;
    // Without the meter's line and the marks.
    QStringList before;
    QList<QStringList> lanes;
    QStringList after;

    // The lines dealt out to at most lanes lanes; none when they fill fewer than two (one
    // unit or none), when a second run of units follows the first, or when a "cd" before
    // them would leave the lanes in another folder than the batch: then they run whole.
    static std::optional<SpreadBatch> of(const QStringList &lines, int lanes);
    // The lines as one batch, without the marks.
    static QStringList whole(const QStringList &lines);
    // A part's lines, with the meter's line first when the batch has one.
    QStringList part(const QStringList &lines) const;
};
