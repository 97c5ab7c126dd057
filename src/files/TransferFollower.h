#pragma once

#include "platform/AwaitGuard.h"

#include <QObject>
#include <QPointer>
#include <QString>

class FileBrowser;
class FileTransfers;
class LocalBrowser;

namespace QCoro {
template <typename T> class Task;
}

// Keeps a window's lists in step with one server browser's transfers: when a transfer into a
// folder ends (done, failed or stopped), the list that shows that folder, or shows it expanded,
// lists again: the server list after an upload, the local list after a download. The server
// list is listed once at a time; ends that come while it is listed list it once more after.
// Made by the window for each browser it makes; a child of the browser. Main thread only.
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

    FileBrowser &m_browser;
    QPointer<LocalBrowser> m_local;
    bool m_relisting = false;
    bool m_again = false;
    // Last: goes first.
    AwaitGuard m_guard;
};
