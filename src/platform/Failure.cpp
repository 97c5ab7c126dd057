/*
 * Encodes the message at construction, so what() needn't allocate.
 */
#include "platform/Failure.h"

Failure::Failure(const QString &message) : m_message(message), m_utf8(message.toUtf8()) {}

const char *Failure::what() const noexcept
{
    // The pointer lasts only as long as this object.
    return m_utf8.constData();
}
