#pragma once

#include "editor/ExternalEdits.h"
#include "files/BrowserServices.h"
#include "transfers/ClashQuestion.h"

// The file services a terminal window makes for each of its server browsers: the transfer
// queue for uploads and downloads, the sync listing, the single files for the editors and
// the editing in other applications. The window lies above the libraries that carry them out
// and hands them to its file side. askClash asks about names already taken at a destination,
// askReplace whether a copy edited elsewhere replaces a server file that changed meanwhile.
namespace WindowServices {

BrowserServices forBrowsers(ClashQuestion::Handler askClash,
                            ExternalEdits::ReplaceQuestion askReplace);

} // namespace WindowServices
