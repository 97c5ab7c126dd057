/*
 * Keeps the lines in two rings, one of cells and one of entries that say where each line's cells
 * lie. Offsets run on past the ring's end, and a cell's place is its offset modulo the ring's
 * size. A push drops the oldest line at the limit, looks for room after the newest, and has both
 * rings laid out anew from offset 0 when either is too small.
 */
#include "platform/TerminalScrollback.h"

#include <algorithm>

void TerminalScrollback::setLimit(int lines)
{
    lines = std::max(0, lines);
    if (m_count > lines)
        dropFront(m_count - lines);
    m_limit = lines;
    // Give back what a smaller limit no longer needs.
    relayout(m_cells.size(), std::min<size_t>(m_entries.size(), size_t(std::max(lines, 1))));
}

void TerminalScrollback::clear()
{
    // Cleared lines count as dropped, so absolute line numbers go on from there.
    m_dropped += m_count;
    m_first = 0;
    m_count = 0;
    m_end = 0;
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_cells.clear();
    m_cells.shrink_to_fit();
}

void TerminalScrollback::dropFront(int count)
{
    count = std::min(count, m_count);
    m_first = m_entries.empty() ? 0 : (m_first + count) % int(m_entries.size());
    m_count -= count;
    m_dropped += count;
    if (m_count == 0) {
        m_first = 0;
        m_end = 0;
    }
}

// Copies the kept lines to the front of new rings of the given sizes.
void TerminalScrollback::relayout(size_t cellCapacity, size_t entryCapacity)
{
    std::vector<TerminalCell> cells(cellCapacity);
    std::vector<Entry> entries(std::max<size_t>(entryCapacity, size_t(m_count)));
    uint64_t end = 0;
    for (int i = 0; i < m_count; ++i) {
        const TerminalLineRef old = line(i);
        std::copy(old.begin(), old.end(), cells.begin() + long(end));
        entries[size_t(i)] = {end, uint32_t(old.size), old.wrapped};
        end += uint64_t(old.size);
    }
    // Replaced only after the loop, since line() reads the old rings.
    m_cells = std::move(cells);
    m_entries = std::move(entries);
    m_first = 0;
    m_end = end;
}

void TerminalScrollback::push(const TerminalCell *cells, int length, bool wrapped)
{
    if (m_limit == 0)
        return;
    // Done before start is read, so that the oldest line's room counts as free.
    if (m_count == m_limit)
        dropFront(1);
    const size_t needed = size_t(std::max(length, 0));
    const uint64_t start = m_count ? m_entries[size_t(m_first)].offset : m_end;
    uint64_t at = m_end;
    // With 4096 cells, position 4090 and 10 needed, the line moves to 4096, which is index 0, and
    // fits if start is at least 10.
    const auto fits = [&](uint64_t position) {
        const size_t capacity = m_cells.size();
        if (capacity == 0)
            return false;
        // A line never wraps around the ring's end.
        if (position % capacity + needed > capacity)
            position += capacity - position % capacity;
        at = position;
        return position + needed - start <= capacity;
    };
    if (!fits(m_end) || m_count + 1 > int(m_entries.size())) {
        // The ring keeps a fifth of itself free, so that it is laid out anew only when its
        // lines grow, not whenever the newest line meets the oldest.
        const size_t used = size_t(m_end - start) + needed;
        const size_t wanted = std::max<size_t>(used + used / 4 + 2 * needed, 4096);
        size_t cellCapacity = m_cells.size();
        if (cellCapacity < wanted)
            cellCapacity = wanted;
        size_t entryCapacity = m_entries.size();
        // Grows to 256, 512, then 1000 for a limit of 1000; the cap still leaves room, as m_count
        // is below the limit here.
        if (m_count + 1 > int(entryCapacity))
            entryCapacity =
                std::min<size_t>(std::max<size_t>(2 * entryCapacity, 256), size_t(m_limit));
        relayout(cellCapacity, entryCapacity);
        // Called again only to set at; start still belongs to the old layout, so the result is
        // ignored.
        fits(m_end);
    }
    std::copy(cells, cells + needed, m_cells.begin() + long(at % m_cells.size()));
    m_entries[size_t((m_first + m_count) % int(m_entries.size()))] = {at, uint32_t(needed),
                                                                      wrapped};
    ++m_count;
    m_end = at + needed;
}

size_t TerminalScrollback::memoryUsed() const
{
    return m_cells.capacity() * sizeof(TerminalCell) + m_entries.capacity() * sizeof(Entry);
}
