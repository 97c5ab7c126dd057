#pragma once

#include <QLoggingCategory>

// Categories are named after the bundle identifier, then the area.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcFiles)
Q_DECLARE_LOGGING_CATEGORY(lcTerminal)
