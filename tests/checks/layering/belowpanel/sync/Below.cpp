// A sync source that includes the file panel, which lies above it and commands it.
#include "panel/FilePanelState.h"
