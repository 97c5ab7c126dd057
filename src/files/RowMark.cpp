#include "files/RowMark.h"

#include "platform/MainThread.h"

#include <utility>

void RowMark::set(const QModelIndex &row)
{
    QM_ASSERT_MAIN_THREAD();
    // A mark is a whole row: its first column stands for it.
    const QPersistentModelIndex now(row.isValid() ? row.siblingAtColumn(0) : QModelIndex());
    // A marked row that went away is none already.
    if (now == m_row || (!now.isValid() && !m_row.isValid()))
        return;
    const QPersistentModelIndex before = std::exchange(m_row, now);
    Q_EMIT changed(before, m_row);
}
