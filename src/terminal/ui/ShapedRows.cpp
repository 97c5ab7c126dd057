/*
 * Keeps shaped rows in two generations and estimates their memory. A hit among the older rows
 * moves back to the newer ones through insert(), which may drop the rest of the older. What find()
 * and insert() return is therefore good only until the next call that changes the maps.
 */
#include "terminal/ui/ShapedRows.h"

qsizetype ShapedRow::bytes() const
{
    qsizetype total = qsizetype(
        sizeof(ShapedRow) + steps.capacity() * sizeof(Step) + glyphs.capacity() * sizeof(quint32) +
        columns.capacity() * sizeof(quint16) + texts.capacity() * sizeof(QString));
    for (const QString &text : texts)
        total += text.capacity() * qsizetype(sizeof(QChar));
    return total + 32; // the hash's node
}

const ShapedRow *ShapedRows::find(size_t key)
{
    if (const auto it = m_newer.constFind(key); it != m_newer.cend())
        return &*it;
    const auto old = m_older.find(key);
    if (old == m_older.end())
        return nullptr;
    // Still in use: kept with the newer ones.
    ShapedRow row = std::move(*old);
    // The row is already moved out, as insert() may replace the whole older map.
    m_older.erase(old);
    m_olderBytes -= row.bytes();
    return &insert(key, std::move(row));
}

const ShapedRow &ShapedRows::insert(size_t key, ShapedRow row)
{
    const qsizetype size = row.bytes();
    // With a budget of 1048576, half is 524288: 500000 held plus a row of 30000 starts a new
    // generation.
    if (m_newerBytes + size > m_budget / 2) {
        m_older = std::move(m_newer);
        m_olderBytes = m_newerBytes;
        m_newer = {};
        m_newerBytes = 0;
    }
    m_newerBytes += size;
    const auto it = m_newer.find(key);
    if (it != m_newer.end()) {
        m_newerBytes -= it->bytes();
        *it = std::move(row);
        return *it;
    }
    return *m_newer.insert(key, std::move(row));
}

void ShapedRows::clear()
{
    m_newer = {};
    m_older = {};
    m_newerBytes = m_olderBytes = 0;
}

void ShapedRows::setBudget(qsizetype bytes)
{
    // A budget of 0 becomes 65536.
    m_budget = qMax<qsizetype>(64 * 1024, bytes);
    if (this->bytes() > m_budget)
        clear();
}
