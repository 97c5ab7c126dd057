#pragma once

#include "platform/AwaitGuard.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class FileBrowser;
class FileTransfers;
class LocalBrowser;

namespace QCoro {
template <typename T> class Task;
}

// Keeps a window's lists in step with one server browser's transfers: when a transfer into a
// folder ends (done, failed or stopped), the list that shows that folder, or shows it expanded,
// lists again: the server list after an upload, the local list after a download. The server
// list is listed once at a time, and only once a listing under way (the user opening another
// folder, say) has ended, which a new one would overtake; ends that come meanwhile list it
// once more after, while it still shows their folders. Made by the window for each browser
// it makes; a child of the browser. Main thread only.
class TransferFollower : public QObject {
    Q_OBJECT
public:
    // Follows the transfers of browser; local is the window's local list, or none.
    TransferFollower(FileBrowser &browser, FileTransfers &transfers, LocalBrowser *local);
    ~TransferFollower() override;

    // Whether a list shows folder: it is the list's folder or one of its expanded folders.
    static bool shows(const FileBrowser &browser, const QString &folder);
    static bool shows(const LocalBrowser &local, const QString &folder);

private:
    void ended(bool upload, const QString &folder);
    QCoro::Task<void> relisting();
    QCoro::Task<void> loadingEnded();

    FileBrowser &m_browser;
    QPointer<LocalBrowser> m_local;
    bool m_relisting = false;
    // The server folders whose transfers ended since the last listing began.
    QStringList m_ended;
    // Last: goes first.
    AwaitGuard m_guard;
};
