#pragma once

#include "files/SyncEntry.h"

#include <QObject>
#include <QString>

class Cancellation;

namespace QCoro {
template <typename T> class Task;
}

// What a server browser offers a sync: the tree below a server folder. The sync library,
// above this one, does the work (FileBrowser::syncEntries). Main thread only.
class FileSync : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The tree below an absolute server folder, without the items below a folder that the
    // user's name filters leave out. Throws SFTPConnection::Failure.
    virtual QCoro::Task<SyncTree> entries(QString below,
                                          const Cancellation *cancellation = nullptr) = 0;
};
