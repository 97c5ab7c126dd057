#pragma once

#include "sync/SyncPlan.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// The paths of a plan as a run may use them. A plan comes from two listings, and the
// server's is the server's word: a path that would leave either folder, or that can't name a
// local item, is never made into a location.
struct SyncChecks {
    Q_DECLARE_TR_FUNCTIONS(SyncChecks)
public:
    // The plan without such paths: every path must stay inside its folder (SyncPlan::isInside),
    // each name that a download or a new local folder writes on this computer must be one a
    // download may use (LocalName), and no path may hold a line break, which sftp can't be
    // told. messages gets one line for each path left out, in the order of the plan's lists.
    static SyncPlan kept(const SyncPlan &plan, QStringList *messages);
};
