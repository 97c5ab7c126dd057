#pragma once

#include "files/FileBrowser.h"
#include "transfers/TransferQueue.h"

#include <QtGlobal>

// The queue the window's services made as browser's transfers (the browser must be made with
// them: see WindowServices::transfers()).
inline TransferQueue &queueOf(FileBrowser &browser)
{
    auto *queue = qobject_cast<TransferQueue *>(browser.services().transfers(browser));
    if (!queue)
        qFatal("The browser was made without a transfer queue");
    return *queue;
}
