/*
 * Decodes strerror's text from the locale's 8-bit encoding into a QString.
 */
#include "platform/SystemError.h"

#include <cstring>

QString SystemError::message(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
