/*
 * Cancels before the member is freed, so listeners still hear cancelled() from a live object.
 */
#include "platform/AwaitGuard.h"

const char *AwaitGuard::Gone::what() const noexcept
{
    return "the awaiting object has gone";
}

AwaitGuard::AwaitGuard() : m_life(std::make_unique<Cancellation>()) {}

AwaitGuard::~AwaitGuard()
{
    m_life->cancel();
}
