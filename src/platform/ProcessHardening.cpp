/*
 * Clears the process's dumpable flag and reports whether prctl succeeded.
 */
#include "platform/ProcessHardening.h"

#include <sys/prctl.h>

bool ProcessHardening::apply()
{
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}
