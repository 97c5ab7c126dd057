#pragma once

#include "transfers/QueuedTransfer.h"
#include "transfers/UploadLines.h"
#include "transfers/UploadSurvey.h"
#include "transfers/UploadTemporary.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

// Shared by the steps of one upload entry: what its runs learnt and chose so far, which its
// saved record keeps.
struct UploadStart {
    // The first survey of the item against the server; none before it.
    std::optional<UploadSurvey> survey;
    // The entry's first batch has been built.
    bool started = false;
    // The upload goes on from a saved record: a run cut off before the record was next
    // written may have left temporaries it does not name.
    bool restored = false;
    // The local item's stamp when the upload began.
    std::optional<QueuedTransfer::Stamp> source;
    // The hidden temporary names a merge's batch renames into place, and the hidden folders
    // its new folders go to; what is left of them after a run that did not end well is
    // removed before a resume and when cleared.
    QList<UploadTemporary> temporaries;
    // What the last batch left out, no line being able to carry it: the upload fails
    // naming it once the rest arrived.
    QList<UploadLines::LeftOut> leftOut;
    // New files and folders go straight to their names: a record of an earlier release,
    // whose runs wrote them so, and whose partial files a resume appends to.
    bool newInPlace = false;
    // Whether "-p " carries the local times and mode; none: "filesKeepDates" decides at
    // each run.
    std::optional<bool> keepDates;
    // A folder's hidden name beside its target, chosen when the entry is queued, so that
    // a record saved before the first run began names it too: a restore then removes
    // what a run cut off meanwhile left there.
    std::optional<QString> temp;
    // The folder was new on the server: it goes whole to temp, which takes the target's
    // name only once all of it is there. Stopped or failed, the upload goes on into it;
    // clearing removes it with everything in it.
    bool fresh = false;

    // A start record for an upload being restored from record, or a new one.
    static std::shared_ptr<UploadStart> of(const std::optional<QueuedTransfer> &record,
                                           const std::optional<QueuedTransfer::Stamp> &source);
};
