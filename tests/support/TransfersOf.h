#pragma once

#include "files/FileBrowser.h"
#include "files/FileTransfers.h"

#include <QList>
#include <QStringList>
#include <QtGlobal>

// The transfers the services the browser was made with made for it (they must make some: see
// WindowServices::transfers()).
inline FileTransfers &transfersOf(FileBrowser &browser)
{
    FileTransfers *transfers = browser.services().transfers(browser);
    if (!transfers)
        qFatal("The browser was made without transfers");
    return *transfers;
}

// The absolute server paths of the browser's rows, as a download takes them.
inline QStringList remotePaths(const FileBrowser &browser, const QList<RemoteFile> &rows)
{
    QStringList paths;
    for (const RemoteFile &row : rows)
        paths.append(browser.remotePath(row));
    return paths;
}
