#include "vt/TerminalScrollback.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

static_assert(std::is_trivially_copyable_v<TerminalCell> &&
                  std::is_trivially_destructible_v<TerminalCell> && alignof(TerminalCell) <= 4,
              "blocks hold cells in raw storage, four-byte aligned");

namespace {

// 256 KiB: large enough that a block holds many lines, small enough that a short
// scrollback holds little memory it does not use.
constexpr size_t BlockBytes = 256 * 1024;

// A run is stored as its first cell with the run's length in place of the character, and
// without the halves of wide characters (the characters carry those).
constexpr uint16_t HalfAttrs = TerminalAttr::Wide | TerminalAttr::WideTail;
// In four-byte characters: the first half of a wide character, and its second half
// (characters and cluster ids stay below 2^22; a line with a larger one keeps its cells).
constexpr uint32_t WideMark = 1u << 30;
constexpr uint32_t TailMark = 1u << 31;

// The colours of a cell, and its attributes (without the halves of wide characters) with its
// link, as two words: cells of a run have equal ones.
static_assert(sizeof(TerminalCell) == 16 && offsetof(TerminalCell, fg) == 4 &&
                  offsetof(TerminalCell, bg) == 8 && offsetof(TerminalCell, attrs) == 12 &&
                  offsetof(TerminalCell, link) == 14,
              "a cell's colours and its attributes with its link lie in two words");
uint64_t coloursOf(const TerminalCell &cell)
{
    uint64_t colours;
    std::memcpy(&colours, reinterpret_cast<const char *>(&cell) + offsetof(TerminalCell, fg),
                sizeof colours);
    return colours;
}
uint32_t attrsAndLinkOf(const TerminalCell &cell)
{
    uint32_t attrsAndLink;
    std::memcpy(&attrsAndLink,
                reinterpret_cast<const char *>(&cell) + offsetof(TerminalCell, attrs),
                sizeof attrsAndLink);
    return attrsAndLink;
}

void decodeNarrow(const TerminalCell *runs, uint32_t runCount, const uint8_t *chars,
                  TerminalCell *out)
{
    int at = 0;
    for (uint32_t r = 0; r < runCount; ++r) {
        TerminalCell cell = runs[r];
        const int end = at + int(cell.ch);
        for (; at < end; ++at) {
            cell.ch = chars[at];
            out[at] = cell;
        }
    }
}

void decodeWide(const TerminalCell *runs, uint32_t runCount, const uint32_t *chars,
                TerminalCell *out)
{
    int at = 0;
    for (uint32_t r = 0; r < runCount; ++r) {
        const TerminalCell head = runs[r];
        const int end = at + int(head.ch);
        for (; at < end; ++at) {
            const uint32_t ch = chars[at];
            TerminalCell cell = head;
            cell.ch = char32_t(ch & ~(WideMark | TailMark));
            if (ch & WideMark)
                cell.attrs |= TerminalAttr::Wide;
            if (ch & TailMark)
                cell.attrs |= TerminalAttr::WideTail;
            out[at] = cell;
        }
    }
}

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
    if (m_spare.bytes && m_spare.capacity >= needed) {
        block = std::move(m_spare);
        m_spare = {};
    } else {
        block.capacity = std::max(BlockBytes, needed);
        block.bytes.reset(static_cast<std::byte *>(std::malloc(block.capacity)));
        if (!block.bytes)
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
    length = std::max(length, 0);

    // The runs of the cells and their characters with the halves of wide ones marked, into
    // scratch space; then the form that takes the fewest bytes.
    if (m_chars.size() < size_t(length)) {
        m_chars.resize(size_t(length));
        m_runs.resize(size_t(length));
    }
    TerminalCell *runs = m_runs.data();
    uint32_t runCount = 0;
    constexpr uint32_t RunAttrs = ~uint32_t(HalfAttrs);
    for (int start = 0; start < length;) {
        const uint64_t colours = coloursOf(cells[start]);
        const uint32_t attrs = attrsAndLinkOf(cells[start]) & RunAttrs;
        int end = start + 1;
        while (end < length && coloursOf(cells[end]) == colours &&
               (attrsAndLinkOf(cells[end]) & RunAttrs) == attrs)
            ++end;
        TerminalCell &head = runs[runCount++];
        head = cells[start];
        head.ch = char32_t(end - start);
        head.attrs = uint16_t(head.attrs & ~HalfAttrs);
        start = end;
    }
    uint32_t *chars = m_chars.data();
    uint32_t anyChar = 0;
    uint32_t anyHalf = 0;
    for (int i = 0; i < length; ++i) {
        const uint32_t half = cells[i].attrs & HalfAttrs;
        anyChar |= uint32_t(cells[i].ch);
        anyHalf |= half;
        // Wide and WideTail (bits 8 and 9) become the marks (bits 30 and 31).
        static_assert(uint32_t(TerminalAttr::Wide) << 22 == WideMark &&
                      uint32_t(TerminalAttr::WideTail) << 22 == TailMark);
        chars[i] = uint32_t(cells[i].ch) | (half << 22);
    }

    const size_t cellBytes = size_t(length) * sizeof(TerminalCell);
    const size_t runBytes = size_t(runCount) * sizeof(TerminalCell);
    Form form = Form::Cells;
    size_t bytes = cellBytes;
    if (anyChar < 0x100 && anyHalf == 0) {
        form = Form::Narrow;
        bytes = runBytes + size_t(length);
    } else if (!(anyChar & (WideMark | TailMark))) {
        form = Form::Wide;
        bytes = runBytes + size_t(length) * sizeof(uint32_t);
    }
    if (bytes >= cellBytes) {
        form = Form::Cells;
        bytes = cellBytes;
    }
    // Every line starts four-byte aligned, for its runs and characters.
    const size_t needed = (bytes + 3) & ~size_t(3);

    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < needed)
        newBlock(needed);
    Block &block = m_blocks.back();
    std::byte *out = block.bytes.get() + block.used;
    switch (form) {
    case Form::Cells:
        if (length > 0)
            std::memcpy(out, cells, cellBytes);
        break;
    case Form::Narrow: {
        std::memcpy(out, runs, runBytes);
        auto *narrow = reinterpret_cast<uint8_t *>(out + runBytes);
        for (int i = 0; i < length; ++i)
            narrow[i] = uint8_t(chars[i]);
        break;
    }
    case Form::Wide:
        std::memcpy(out, runs, runBytes);
        std::memcpy(out + runBytes, chars, size_t(length) * sizeof(uint32_t));
        break;
    }
    m_entries[slot(m_count)] = {m_firstBlock + m_blocks.size() - 1,
                                uint32_t(block.used),
                                uint32_t(length),
                                runCount,
                                form,
                                wrapped};
    block.used += needed;
    ++block.lines;
    ++m_count;
}

TerminalLineRef TerminalScrollback::line(int index) const
{
    const Entry &entry = m_entries[slot(index)];
    const std::byte *bytes = bytesOf(entry);
    const int length = int(entry.length);
    if (entry.form == Form::Cells)
        return {reinterpret_cast<const TerminalCell *>(bytes), length, entry.wrapped};
    auto cells = std::make_shared_for_overwrite<TerminalCell[]>(size_t(length));
    const auto *runs = reinterpret_cast<const TerminalCell *>(bytes);
    const std::byte *chars = bytes + size_t(entry.runs) * sizeof(TerminalCell);
    if (entry.form == Form::Narrow)
        decodeNarrow(runs, entry.runs, reinterpret_cast<const uint8_t *>(chars), cells.get());
    else
        decodeWide(runs, entry.runs, reinterpret_cast<const uint32_t *>(chars), cells.get());
    return {std::shared_ptr<const TerminalCell[]>(std::move(cells)), length, entry.wrapped};
}

size_t TerminalScrollback::memoryUsed() const
{
    size_t bytes = m_spare.capacity;
    for (const Block &block : m_blocks)
        bytes += block.capacity;
    return bytes + m_entries.capacity() * sizeof(Entry) + m_blocks.size() * sizeof(Block) +
           m_chars.capacity() * sizeof(uint32_t) + m_runs.capacity() * sizeof(TerminalCell);
}
