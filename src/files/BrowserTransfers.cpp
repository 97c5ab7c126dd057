/*
 * Looks up a browser's transfers through its services, either silently or with a problem shown on
 * the browser when there are none. Both functions can return null, so callers must check before
 * transferring.
 */
#include "files/BrowserTransfers.h"

#include "files/FileBrowser.h"
#include "platform/Logging.h"
#include "platform/MainThread.h"

#include <QCoreApplication>

FileTransfers *transfersOf(const QPointer<FileBrowser> &browser)
{
    QM_ASSERT_MAIN_THREAD();
    return browser ? browser->services().transfers(*browser) : nullptr;
}

FileTransfers *transfersOrRefuse(FileBrowser &browser)
{
    if (FileTransfers *transfers = transfersOf(QPointer<FileBrowser>(&browser)))
        return transfers;
    qCWarning(lcFiles) << "A browser without transfers was asked to transfer";
    browser.setProblem(
        QCoreApplication::translate("FileBrowser", "Quillmere can't transfer files here."));
    return nullptr;
}
