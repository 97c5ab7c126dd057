#include "sync/SyncRefusals.h"

std::optional<QString> SyncRefusals::text() const
{
    if (m_messages.isEmpty())
        return std::nullopt;
    if (m_messages.size() == 1)
        return m_messages.constFirst();
    return tr("%1 Quillmere left out %n more item(s).", nullptr, int(m_messages.size() - 1))
        .arg(m_messages.constFirst());
}
