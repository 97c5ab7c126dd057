#pragma once

// The table of registered defaults lives beside its keys in the model; this name stays
// for the sources that still include it from here.
#include "model/Prefs.h"
