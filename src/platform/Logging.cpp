/*
 * Defines the log categories, whose dotted names let rules filter them.
 */
#include "platform/Logging.h"

Q_LOGGING_CATEGORY(lcApp, "app.quillmere")
Q_LOGGING_CATEGORY(lcFiles, "app.quillmere.files")
Q_LOGGING_CATEGORY(lcTerminal, "app.quillmere.terminal")
