#pragma once

#include "vt/TerminalCell.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

// The lines that scrolled off the top of the normal screen, oldest first, at most limit()
// of them. Their cells (without their blank end) lie one after another in blocks of cells; a
// block whose lines have all been dropped is kept for the next lines. So pushing a line
// neither allocates nor moves older lines once the scrollback is full, and a line costs only
// the cells it uses.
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
        const Entry &entry = m_entries[slot(index)];
        return {m_blocks[size_t(entry.block - m_firstBlock)].cells.get() + entry.offset,
                int(entry.length), entry.wrapped};
    }

    // Memory held, in bytes.
    size_t memoryUsed() const;

private:
    struct Entry {
        uint64_t block = 0; // absolute block number
        uint32_t offset = 0;
        uint32_t length = 0;
        bool wrapped = false;
    };
    // Cells are plain data, written before they are read: a block is never cleared.
    struct FreeCells {
        void operator()(TerminalCell *cells) const { std::free(cells); }
    };
    using Cells = std::unique_ptr<TerminalCell[], FreeCells>;
    struct Block {
        Cells cells;
        size_t capacity = 0;
        size_t used = 0;
        int lines = 0;
    };
    // The ring's slot of the line index lines after the first (index at most its size: no
    // division for every line pushed or read).
    size_t slot(int index) const
    {
        const int at = m_first + index;
        const int size = int(m_entries.size());
        return size_t(at >= size ? at - size : at);
    }
    void dropFront(int count);
    void resizeEntries(size_t capacity);
    void newBlock(size_t needed);

    int m_limit;
    int m_first = 0;
    int m_count = 0;
    int64_t m_dropped = 0;
    std::vector<Entry> m_entries; // a ring
    std::deque<Block> m_blocks;   // oldest first; the last one takes new lines
    uint64_t m_firstBlock = 0;    // the absolute number of m_blocks.front()
    Block m_spare;                // emptied, kept for the next block
};
