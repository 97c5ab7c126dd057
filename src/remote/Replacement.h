#pragma once

#include "remote/SFTPBatch.h"

#include <QString>
#include <optional>

// One upload over an existing server file that never writes into that file: the new content
// goes to a hidden temporary name beside it, takes the old file's owner, group and mode, and
// only then takes the file's place. Until then the old file stays whole; a failed or stopped
// upload leaves only the temporary file, which a resume continues with sftp's append mode.
struct Replacement {
    // The local file and the put's options (say keepDates).
    QString local;
    SFTPBatch::Options options;
    QString temp;
    QString target;
    // The numbers and permission bits to give the new file; none leaves each as sftp made it.
    std::optional<qint64> owner;
    std::optional<qint64> group;
    std::optional<int> mode;
    // How the temporary takes the target's place. None: sftp's "rename" replaces the target
    // in one step (the server has the posix-rename extension). Otherwise a second hidden name
    // beside the target that names nothing yet (a fresh SFTP::tempName of the target): the
    // server's plain rename refuses an existing target, so the old file moves aside to it,
    // the temporary moves in, and the aside copy is removed, or moved back when the temporary
    // did not go in.
    std::optional<QString> aside;
    // A new file: nothing stands at the target, and nothing may be replaced there. The
    // temporary moves in with a plain rename ("-rename -l"), which refuses an item that
    // appeared at the target meanwhile and lets the batch go on, the temporary left as it is.
    bool fresh = false;
    // With fresh, for a batch of one file: a refused rename ends the batch as failed
    // ("rename -l"), so that the upload shows it rather than ending as done with its content
    // still at the temporary name.
    bool refusalFails = false;

    // The lines of a whole replace: the put to the temporary name, settle(), and the lines
    // that put the temporary in the target's place.
    SFTPBatch commands() const;
    // The lines that give the temporary file its owner, group and mode. A refused "-chown"
    // or "-chgrp" lets the batch go on (a plain user can't give a file away); a refused
    // "chmod" stops it before the target is touched.
    SFTPBatch settle() const;
    // The lines that finish an interrupted replace, given the bytes of the regular file at the
    // temporary name (none when there is none, or something else is there) and the local
    // file's size: a complete temporary is settled and put in place, a shorter one gets the
    // rest appended first, and anything else is sent again whole. The target is never removed
    // before the temporary takes its place.
    SFTPBatch resumed(std::optional<qint64> have, qint64 of) const;

    friend bool operator==(const Replacement &, const Replacement &) = default;
};
