#pragma once

#include "sync/SyncRequest.h"

#include <QString>
#include <optional>

// Which two folders "Synchronize…" pairs in a file panel: the folder its local list shows and
// the folder its server list shows, and only while the panel shows both. A panel beside the
// terminal, one with "filesLocal" off and one with a second server in the local list's place
// show no local folder, and a second server's panel is not the window's server list: none of
// them pairs anything, so a synchronization never copies into, deletes in or trashes a folder
// the user cannot see. Nor does a server list that is not in a folder yet. The menu bar's
// item, the panel's own menu entry and the request all follow this one rule.
class SyncPairing {
public:
    // What the panel shows now.
    struct Panel {
        // The panel shows its local list beside its server list.
        bool localShown = false;
        // The panel is a second server's list, standing in the local list's place.
        bool secondServer = false;
        // The server list is logged in; serverFolder is the folder it shows.
        bool serverReady = false;
        QString serverFolder;
        // The folder the local list shows.
        QString localFolder;
    };

    // Whether the panel pairs two folders now.
    static bool possible(const Panel &panel);
    // The two folders, as a new request; none where the panel pairs nothing.
    static std::optional<SyncRequest> request(const Panel &panel);
};
