#include "vt/TerminalScrollback.h"

#include <algorithm>
#include <new>
#include <type_traits>

static_assert(std::is_trivially_copyable_v<TerminalCell> &&
                  std::is_trivially_destructible_v<TerminalCell>,
              "blocks hold cells in raw storage");

namespace {

// 256 KiB: large enough that a block holds many lines, small enough that a short
// scrollback holds little memory it does not use.
constexpr size_t BlockCells = 16 * 1024;

} // namespace

void TerminalScrollback::setLimit(int lines)
{
    lines = std::max(0, lines);
    if (m_count > lines)
        dropFront(m_count - lines);
    m_limit = lines;
    // Give back what a smaller limit no longer needs.
    if (m_entries.size() > size_t(std::max(lines, 1)))
        resizeEntries(size_t(std::max(lines, 1)));
    if (m_count == 0)
        clear();
}

void TerminalScrollback::clear()
{
    m_dropped += m_count;
    m_first = 0;
    m_count = 0;
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_firstBlock += m_blocks.size();
    m_blocks.clear();
    m_spare = {};
}

void TerminalScrollback::dropFront(int count)
{
    count = std::min(count, m_count);
    for (int i = 0; i < count; ++i) {
        const Entry &entry = m_entries[slot(i)];
        --m_blocks[size_t(entry.block - m_firstBlock)].lines;
    }
    m_first = m_entries.empty() ? 0 : int(slot(count));
    m_count -= count;
    m_dropped += count;
    // Blocks left without lines are let go, the newest of them kept as the spare; the last
    // block stays, it takes the next lines.
    while (m_blocks.size() > 1 && m_blocks.front().lines == 0) {
        m_spare = std::move(m_blocks.front());
        m_blocks.pop_front();
        ++m_firstBlock;
    }
    if (m_count == 0 && !m_blocks.empty())
        m_blocks.back().used = 0;
}

// Copies the kept entries to the front of a new ring of the given size.
void TerminalScrollback::resizeEntries(size_t capacity)
{
    std::vector<Entry> entries(std::max(capacity, size_t(m_count)));
    for (int i = 0; i < m_count; ++i)
        entries[size_t(i)] = m_entries[slot(i)];
    m_entries = std::move(entries);
    m_first = 0;
}

void TerminalScrollback::newBlock(size_t needed)
{
    Block block;
    if (m_spare.cells && m_spare.capacity >= needed) {
        block = std::move(m_spare);
        m_spare = {};
    } else {
        block.capacity = std::max(BlockCells, needed);
        block.cells.reset(
            static_cast<TerminalCell *>(std::malloc(block.capacity * sizeof(TerminalCell))));
        if (!block.cells)
            throw std::bad_alloc();
    }
    block.used = 0;
    block.lines = 0;
    m_blocks.push_back(std::move(block));
}

void TerminalScrollback::push(const TerminalCell *cells, int length, bool wrapped)
{
    if (m_limit == 0)
        return;
    if (m_count == m_limit)
        dropFront(1);
    if (m_count + 1 > int(m_entries.size()))
        resizeEntries(
            std::min<size_t>(std::max<size_t>(2 * m_entries.size(), 256), size_t(m_limit)));
    const size_t needed = size_t(std::max(length, 0));
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < needed)
        newBlock(needed);
    Block &block = m_blocks.back();
    std::copy(cells, cells + needed, block.cells.get() + block.used);
    m_entries[slot(m_count)] = {m_firstBlock + m_blocks.size() - 1, uint32_t(block.used),
                                uint32_t(needed), wrapped};
    block.used += needed;
    ++block.lines;
    ++m_count;
}

size_t TerminalScrollback::memoryUsed() const
{
    size_t cells = m_spare.capacity;
    for (const Block &block : m_blocks)
        cells += block.capacity;
    return cells * sizeof(TerminalCell) + m_entries.capacity() * sizeof(Entry) +
           m_blocks.size() * sizeof(Block);
}
