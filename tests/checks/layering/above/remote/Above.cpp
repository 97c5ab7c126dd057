// A source of the door to the server that includes the browser above it.
#include "files/FileBrowser.h"
