#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

// Values that many cells share (grapheme clusters, hyperlink targets) are stored once and
// cells hold a small id (1-based; 0 means none). The table is bounded: when it is full,
// the ids no cell uses any more are reclaimed by a sweep over the cells; when too few can
// be reclaimed, new values get no id (0) for a while, so a stream that invents a new value
// for every cell costs neither unbounded memory nor a sweep per cell.
template <typename Value> class TerminalInternTable {
public:
    explicit TerminalInternTable(uint32_t capacity) : m_capacity(capacity) {}

    // markUsed(std::vector<bool> &used) sets used[id] for every id still referenced.
    template <typename Mark> uint32_t intern(const Value &value, Mark &&markUsed)
    {
        if (const auto found = m_ids.find(value); found != m_ids.end())
            return found->second;
        if (m_free.empty() && m_values.size() >= m_capacity) {
            if (m_attemptsUntilSweep > 0) {
                --m_attemptsUntilSweep;
                return 0;
            }
            sweep(markUsed);
            if (m_free.empty())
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
        return id;
    }

    const Value *find(uint32_t id) const
    {
        if (id == 0 || id > m_values.size() || !m_values[id - 1])
            return nullptr;
        return &*m_values[id - 1];
    }

    size_t size() const { return m_ids.size(); }
    uint32_t capacity() const { return m_capacity; }

    void clear()
    {
        m_values.clear();
        m_ids.clear();
        m_free.clear();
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
            m_ids.erase(*m_values[id - 1]);
            m_values[id - 1].reset();
            m_free.push_back(id);
        }
        if (m_free.size() < m_capacity / 4)
            m_attemptsUntilSweep = m_capacity;
    }

    uint32_t m_capacity;
    uint32_t m_attemptsUntilSweep = 0;
    std::vector<std::optional<Value>> m_values;
    std::unordered_map<Value, uint32_t> m_ids;
    std::vector<uint32_t> m_free;
};
