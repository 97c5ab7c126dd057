#pragma once

#include "files/SyncEntry.h"

#include <QObject>
#include <QString>

class Cancellation;
struct SyncPlan;

namespace QCoro {
template <typename T> class Task;
}

// A server's sync listing as the window's composition hands it out (BrowserServices): the tree
// below a server folder, and carrying out a plan. The sync library, above this one, does the
// work; the synchronize sheet calls it. Main thread only.
class FileSync : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The tree below an absolute server folder, without the items below a folder that the
    // user's name filters leave out. Throws RemoteFailure.
    virtual QCoro::Task<SyncTree> entries(QString below,
                                          const Cancellation *cancellation = nullptr) = 0;

    // Carries the plan out between the local folder and the absolute server folder: makes the
    // folders, queues the copies as transfer entries, deletes and waits for the entries.
    // Returns at once; what goes wrong shows in the transfer list and by problem().
    virtual void run(const SyncPlan &plan, QString local, QString server) = 0;

Q_SIGNALS:
    // A run began: from here on, what the problem line says is the run's.
    void runStarted();
    // Something of a run was refused or went wrong: the message for the problem line.
    void problem(const QString &message);
    // A remote operation of a run failed (not a cancellation): for the problem line while the
    // connection runs, else as the failed login.
    void failed(const QString &message);
    // A run's entries have ended: the browser's folder is to be listed again, keeping what
    // the run said unless the listing has something to say.
    void runEnded();
};
