#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

// Values that many cells share (grapheme clusters, hyperlink targets) are stored once and
// cells hold a small id (1-based; 0 means none). The table is bounded in count and in bytes:
// when it is full,
// the ids no cell uses any more are reclaimed by a sweep over the cells; when too few can
// be reclaimed, new values get no id (0) for a while, so a stream that invents a new value
// for every cell costs neither unbounded memory nor a sweep per cell.
template <typename Value> class TerminalInternTable {
public:
    // At most capacity values, of at most maxBytes together.
    TerminalInternTable(uint32_t capacity, size_t maxBytes)
        : m_capacity(capacity), m_maxBytes(maxBytes)
    {
    }

    // markUsed(std::vector<bool> &used) sets used[id] for every id still referenced.
    template <typename Mark> uint32_t intern(const Value &value, Mark &&markUsed)
    {
        if (const auto found = m_ids.find(value); found != m_ids.end())
            return found->second;
        const size_t bytes = bytesOf(value);
        const auto full = [&] {
            return (m_free.empty() && m_values.size() >= m_capacity) ||
                   m_bytes + bytes > m_maxBytes;
        };
        if (full()) {
            if (m_attemptsUntilSweep > 0) {
                --m_attemptsUntilSweep;
                return 0;
            }
            sweep(markUsed);
            if (full())
                return 0;
        }
        uint32_t id;
        if (!m_free.empty()) {
            id = m_free.back();
            m_free.pop_back();
            m_values[id - 1] = value;
        } else {
            m_values.push_back(value);
            id = uint32_t(m_values.size());
        }
        m_ids.emplace(value, id);
        m_bytes += bytes;
        return id;
    }

    const Value *find(uint32_t id) const
    {
        if (id == 0 || id > m_values.size() || !m_values[id - 1])
            return nullptr;
        return &*m_values[id - 1];
    }

    void clear()
    {
        m_values.clear();
        m_ids.clear();
        m_free.clear();
        m_bytes = 0;
        m_attemptsUntilSweep = 0;
    }

private:
    template <typename Mark> void sweep(Mark &&markUsed)
    {
        std::vector<bool> used(m_values.size() + 1, false);
        markUsed(used);
        for (uint32_t id = 1; id <= m_values.size(); ++id) {
            if (used[id] || !m_values[id - 1])
                continue;
            m_bytes -= bytesOf(*m_values[id - 1]);
            m_ids.erase(*m_values[id - 1]);
            m_values[id - 1].reset();
            m_free.push_back(id);
        }
        const size_t room = m_free.size() + (m_capacity - m_values.size());
        if (room < m_capacity / 4 || m_bytes > m_maxBytes / 4 * 3)
            m_attemptsUntilSweep = m_capacity;
    }

    static size_t bytesOf(const Value &value)
    {
        return value.size() * sizeof(typename Value::value_type);
    }

    uint32_t m_capacity;
    size_t m_maxBytes;
    size_t m_bytes = 0;
    uint32_t m_attemptsUntilSweep = 0;
    std::vector<std::optional<Value>> m_values;
    std::unordered_map<Value, uint32_t> m_ids;
    std::vector<uint32_t> m_free;
};
