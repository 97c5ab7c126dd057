#pragma once

#include <QString>

namespace SystemError {

// The system's message for an error number (errno), in the user's language.
QString message(int error);

} // namespace SystemError
