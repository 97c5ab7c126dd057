#pragma once

#include <QPointer>

class FileBrowser;
class FileTransfers;

// The uploads and downloads of the browser's server, as the window's composition made them for
// it, for what transfers over the browser (the panel's actions, the primary action on a row) to
// call. When it made none, the browser's problem line says that files can't be transferred
// here (saying so beats doing nothing), and there are none. Main thread only.
FileTransfers *transfersOrRefuse(FileBrowser &browser);
// The same without a word: none where the composition made none, or the browser has gone.
FileTransfers *transfersOf(const QPointer<FileBrowser> &browser);
