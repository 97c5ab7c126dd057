/*
 * Checks a snapshot of a panel and, if it passes, copies its two folder paths into a request.
 */
#include "panel/SyncPairing.h"

#include <QUuid>

bool SyncPairing::possible(const Panel &panel)
{
    return panel.localShown && !panel.secondServer && panel.serverReady &&
           !panel.serverFolder.isEmpty() && !panel.localFolder.isEmpty();
}

std::optional<SyncRequest> SyncPairing::request(const Panel &panel)
{
    if (!possible(panel))
        return std::nullopt;
    SyncRequest request;
    // A new id on every call, so two requests for the same folders still differ.
    request.id = QUuid::createUuid();
    request.local = panel.localFolder;
    request.server = panel.serverFolder;
    return request;
}
