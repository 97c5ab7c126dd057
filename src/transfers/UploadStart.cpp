/*
 * Builds the state an upload begins from, blank but for the source stamp or refilled from a saved
 * record.
 */
#include "transfers/UploadStart.h"

std::shared_ptr<UploadStart> UploadStart::of(const std::optional<QueuedTransfer> &record,
                                             const std::optional<QueuedTransfer::Stamp> &source)
{
    auto start = std::make_shared<UploadStart>();
    start->source = source;
    if (record) {
        start->restored = true;
        // The record holds the opposite sense: false there gives newInPlace true here.
        start->newInPlace = !record->newThroughTemporaries;
        start->started = record->started;
        if (record->before)
            start->survey = UploadSurvey::fromBefore(*record->before);
    }
    return start;
}
