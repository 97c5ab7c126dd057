#pragma once

#include "files/BrowserServices.h"

// The file services a terminal window makes for each of its server browsers: the transfer
// queue for uploads and downloads, the sync listing, the single files for the editors and
// the editing in other applications. The window lies above the libraries that carry them out
// and hands them to its file side.
namespace WindowServices {

BrowserServices forBrowsers();

} // namespace WindowServices
