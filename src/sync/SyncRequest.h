#pragma once

#include <QString>
#include <QUuid>

// A request to synchronize a local folder with a server folder, made by a file panel for its
// synchronize sheet; each request is new.
struct SyncRequest {
    QUuid id;
    QString local;
    QString server;
    friend bool operator==(const SyncRequest &, const SyncRequest &) = default;
};
