#pragma once

#include <functional>

// The limit of simultaneous transfers of one browser, and how many go and wait. The limit
// is read anew each time it is asked, so a changed setting applies to the next transfer.
class TransferSlots {
public:
    explicit TransferSlots(std::function<int()> limit) : m_limit(std::move(limit)) {}

    int limit() const { return m_limit(); }
    int going() const { return m_going; }
    int waiting() const { return m_waiting; }

private:
    std::function<int()> m_limit;
    int m_going = 0;
    int m_waiting = 0;
};
