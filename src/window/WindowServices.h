#pragma once

#include "editor/EditedServer.h"
#include "editor/ExternalEdits.h"
#include "files/BrowserServices.h"
#include "transfers/ClashQuestion.h"

class FileBrowser;
class TransferQueue;

// The file services a terminal window makes for each of its servers: the transfer queue for
// uploads and downloads, the sync listing, the single files for the editors and the editing
// in other applications, each made over the server's session (and the queue and single files
// it works with), once, when the server's browser first needs it, as a child of the browser,
// which shows what it reports. The window lies above the libraries that carry them out and
// hands them to its file side. askClash asks about names already taken at a destination,
// askReplace whether a copy edited elsewhere replaces a server file that changed meanwhile.
namespace WindowServices {

BrowserServices forBrowsers(ClashQuestion::Handler askClash,
                            ExternalEdits::ReplaceQuestion askReplace);

// The makers forBrowsers() composes, one by one. transfers() makes a browser's transfers its
// queue, asking askClash about names already taken at the destination.
BrowserServices::TransfersMaker transfers(ClashQuestion::Handler askClash = {});
// The browser's queue: its own transfers when it has them, else one made on first use without
// a clash question (every clash is then cancelled).
TransferQueue &queue(FileBrowser &browser);
FileSync &sync(FileBrowser &browser);
FileEditing &editing(FileBrowser &browser);
BrowserServices::EditsMaker edits(ExternalEdits::ReplaceQuestion askReplace = {});

// What an editor of a file on the browser's server works with: the server's session, its single
// files (none when the browser's services have none) and the browser's settings.
EditedServer editedServer(FileBrowser &browser);

} // namespace WindowServices
