#pragma once

#include "platform/Failure.h"

// What the sync throws of its own (a local tree that can't be read); failures on the server
// come as the file side's RemoteFailure.
class SyncFailure : public Failure {
public:
    using Failure::Failure;
};
