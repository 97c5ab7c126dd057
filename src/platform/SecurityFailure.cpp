/*
 * Hands the message to the base Failure and keeps the code.
 */
#include "platform/SecurityFailure.h"

SecurityFailure::SecurityFailure(Code code, const QString &message)
    : ::Failure(message), m_code(code)
{
}
