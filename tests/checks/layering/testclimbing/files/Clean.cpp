// A browser source that includes only what lies below it.
#include "files/FileTree.h"
#include "remote/SFTPText.h"
