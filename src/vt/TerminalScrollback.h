#pragma once

#include "vt/TerminalCell.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

// The lines that scrolled off the top of the normal screen, oldest first, at most limit()
// of them. Their cells (without their blank end) lie one after another in blocks of cells; a
// block whose lines have all been dropped is kept for the next lines. So pushing a line
// neither allocates nor moves older lines once the scrollback is full, and a line costs only
// the cells it uses.
//
// A block's memory is mapped from the system, and from the second block on its pages are
// made present when it is mapped: a flood fills a scrollback of thousands of lines in a
// moment, and a page fault for every 4 KiB of it cost more than writing the lines (on a
// loaded virtual machine, ten times what one call that maps the block's pages at once
// costs). The first block fills page by page, so a short scrollback holds only what it uses.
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
    class Cells {
    public:
        Cells() = default;
        Cells(size_t capacity, bool present);
        Cells(Cells &&other) noexcept;
        Cells &operator=(Cells &&other) noexcept;
        ~Cells();
        TerminalCell *get() const { return m_cells; }
        explicit operator bool() const { return m_cells != nullptr; }

    private:
        TerminalCell *m_cells = nullptr;
        size_t m_bytes = 0;
    };
    struct Block {
        Cells cells;
        size_t capacity = 0;
        size_t used = 0;
        int lines = 0;
    };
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
