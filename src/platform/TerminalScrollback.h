#pragma once

#include "platform/TerminalCell.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The lines that scrolled off the top of the normal screen, oldest first, at most limit()
// of them. Their cells (without their blank end) lie one after another in one ring of
// cells, so pushing a line allocates nothing once the ring is large enough and a line
// costs only the cells it uses.
class TerminalScrollback {
public:
    explicit TerminalScrollback(int limit) : m_limit(limit < 0 ? 0 : limit) {}

    int count() const { return m_count; }
    int limit() const { return m_limit; }
    // Drops the oldest lines beyond the new limit.
    void setLimit(int lines);
    void clear();
    // Lines ever dropped from the front: the first kept line's absolute number.
    int64_t dropped() const { return m_dropped; }

    void push(const TerminalCell *cells, int length, bool wrapped);
    TerminalLineRef line(int index) const
    {
        const Entry &entry = m_entries[size_t((m_first + index) % int(m_entries.size()))];
        return {m_cells.data() + entry.offset % m_cells.size(), int(entry.length), entry.wrapped};
    }

    // Memory held, in bytes.
    size_t memoryUsed() const;

private:
    struct Entry {
        uint64_t offset = 0; // position in the endless stream of cells
        uint32_t length = 0;
        bool wrapped = false;
    };
    void dropFront(int count);
    void relayout(size_t cellCapacity, size_t entryCapacity);

    int m_limit;
    int m_first = 0;
    int m_count = 0;
    int64_t m_dropped = 0;
    std::vector<Entry> m_entries;
    std::vector<TerminalCell> m_cells;
    uint64_t m_end = 0; // stream position after the newest line
};
