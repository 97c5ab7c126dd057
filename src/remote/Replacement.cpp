#include "remote/Replacement.h"

namespace {

using OnFailure = SFTPBatch::OnFailure;
using Rename = SFTPBatch::Rename;

// The lines that put the temporary in the target's place.
SFTPBatch movedIn(const Replacement &replacement)
{
    const QString &temp = replacement.temp;
    const QString &target = replacement.target;
    SFTPBatch lines;
    if (replacement.fresh)
        return lines.rename(temp, target, Rename::Plain,
                            replacement.refusalFails ? OnFailure::Stop : OnFailure::GoOn);
    if (!replacement.aside)
        return lines.rename(temp, target, Rename::Replacing);
    // sftp has no conditions: a line without "-" that fails ends the batch. A plain rename
    // ("rename -l") refuses an existing target, and each step relies on that, so that whatever
    // failed before it, it can only do what is safe:
    // - the old file moves aside (where it fails, the old file still holds the target's name,
    //   and the next two lines are refused; where the target is already gone, nothing moves);
    // - the temporary moves in, only where the target's name is free;
    // - the aside copy moves back, only where the temporary did not go in;
    // - "mkdir" of the temporary's name fails, ending the batch as failed, exactly when the
    //   temporary is still there: it did not go in, the old file is back (or, should someone
    //   have taken the name meanwhile, still aside), and a resume finds the temporary whole;
    // - only then are the check's folder and the aside copy removed.
    const QString &aside = *replacement.aside;
    return lines.rename(target, aside, Rename::Plain, OnFailure::GoOn)
        .rename(temp, target, Rename::Plain, OnFailure::GoOn)
        .rename(aside, target, Rename::Plain, OnFailure::GoOn)
        .mkdir(temp)
        .rmdir(temp, OnFailure::GoOn)
        .rm(aside, OnFailure::GoOn);
}

} // namespace

SFTPBatch Replacement::commands() const
{
    SFTPBatch lines;
    return lines.put(local, temp, options).append(settle()).append(movedIn(*this));
}

SFTPBatch Replacement::settle() const
{
    SFTPBatch lines;
    if (owner)
        lines.chown(*owner, temp, OnFailure::GoOn);
    if (group)
        lines.chgrp(*group, temp, OnFailure::GoOn);
    if (mode)
        lines.chmod(*mode, temp);
    return lines;
}

SFTPBatch Replacement::resumed(std::optional<qint64> have, qint64 of) const
{
    if (have && *have == of)
        return settle().append(movedIn(*this));
    if (have && *have < of) {
        Replacement appending = *this;
        appending.options.append = true;
        return appending.commands();
    }
    return commands();
}
