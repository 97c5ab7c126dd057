#pragma once

#include "remote/SFTPBatch.h"
#include "transfers/UploadSurvey.h"

#include <QString>

// A new folder's upload cut into units that run side by side (SFTPBatch::unit()): whole
// subfolders, each sent by one "put -r", which brings everything in it as it is, and single
// files, so that no unit holds much more than its share of the work. A folder that is cut
// is made first and given its local mode, as "put -r" would have given it. Plain work that a
// large tree does off the main thread.
struct FolderSpread {
    // Fewer files gain nothing from more sessions.
    static constexpr qsizetype LeastFiles = SFTPBatch::LeastUnits;

    // Adds the lines that send the local folder localRoot, walked in survey as going to
    // serverRoot (which does not exist yet), to lines; false, adding nothing, when the tree
    // is too small to gain from it, or holds a name that no batch line can carry (whereas
    // "put -r" of the whole takes any name). lanes is how many sessions may run at once.
    static bool add(SFTPBatch &lines, const UploadSurvey &survey, const QString &localRoot,
                    const QString &serverRoot, SFTPBatch::Options options, int lanes);
};
