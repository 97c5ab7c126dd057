#include "files/BrowserTransfers.h"

#include "files/FileBrowser.h"
#include "platform/Logging.h"
#include "platform/MainThread.h"

#include <QCoreApplication>

FileTransfers *transfersOrRefuse(FileBrowser &browser)
{
    QM_ASSERT_MAIN_THREAD();
    if (FileTransfers *transfers = browser.services().transfers(browser))
        return transfers;
    qCWarning(lcFiles) << "A browser without transfers was asked to transfer";
    browser.setProblem(
        QCoreApplication::translate("FileBrowser", "Quillmere can't transfer files here."));
    return nullptr;
}
