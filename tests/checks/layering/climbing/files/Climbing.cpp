// A browser source that reaches a higher folder by climbing out of its own.
#include "../sync/SyncPlan.h"
