#pragma once

#include "vt/TerminalCell.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

// The lines that scrolled off the top of the normal screen, oldest first, at most limit()
// of them, each without its blank end. A line is kept compact: the runs of cells with equal
// colours, attributes and link that cover it, then its characters in one byte a cell when
// they all fit (four otherwise); a line that would take as many bytes as its cells or more
// (a colour change every cell or two) keeps its cells. Lines lie one after another in blocks
// of bytes; a block whose lines have all been dropped is kept for the next lines. So pushing
// a line neither allocates nor moves older lines once the scrollback is full, and writes a
// fraction of its cells' bytes. Reading a compact line decodes it into cells the reference
// holds.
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
    TerminalLineRef line(int index) const;

    // Memory held, in bytes.
    size_t memoryUsed() const;

private:
    // How a line's bytes hold its cells.
    enum class Form : uint8_t {
        Cells,  // the cells themselves
        Narrow, // runs, then one byte a character
        Wide,   // runs, then four bytes a character with the halves of wide ones marked
    };
    struct Entry {
        uint64_t block = 0; // absolute block number
        uint32_t offset = 0;
        uint32_t length = 0; // cells
        uint32_t runs = 0;
        Form form = Form::Cells;
        bool wrapped = false;
    };
    // Bytes are plain data, written before they are read: a block is never cleared.
    struct FreeBytes {
        void operator()(std::byte *bytes) const { std::free(bytes); }
    };
    using Bytes = std::unique_ptr<std::byte[], FreeBytes>;
    struct Block {
        Bytes bytes;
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
    const std::byte *bytesOf(const Entry &entry) const
    {
        return m_blocks[size_t(entry.block - m_firstBlock)].bytes.get() + entry.offset;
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
    // Scratch space of push: the characters and runs of the line being pushed.
    std::vector<uint32_t> m_chars;
    std::vector<TerminalCell> m_runs;
};
