// A test that reaches a helper of another test folder by climbing out of its own.
#include "../terminal/SentBytes.h"
#include "terminal/TerminalSession.h"
