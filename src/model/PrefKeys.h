#pragma once

#include "platform/Settings.h"

// The settings' earlier name, kept for the file list model until it takes the file settings
// as inputs; new code names them Settings::.
namespace Prefs = Settings;
