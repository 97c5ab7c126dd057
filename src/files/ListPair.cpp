#include "files/ListPair.h"

#include "files/FolderMap.h"
#include "platform/MainThread.h"

#include <QCoroTask>

ListPair::ListPair(QObject *parent) : QObject(parent) {}

ListPair::~ListPair() = default;

void ListPair::setBases(const QHash<List, QString> &bases)
{
    if (bases == m_bases)
        return;
    m_bases = bases;
    Q_EMIT basesChanged();
}

void ListPair::setSent(const QSet<List> &sent)
{
    if (sent == m_sent)
        return;
    m_sent = sent;
    Q_EMIT sentChanged();
}

bool ListPair::together(List one, List other) const
{
    return m_bases.contains(one) && m_bases.contains(other);
}

std::optional<QCoro::Task<>> ListPair::moved(List list, const QString &folder, List other, At at,
                                             Open open, Missing missing)
{
    QM_ASSERT_MAIN_THREAD();
    if (!together(list, other))
        return std::nullopt;
    if (m_sent.contains(list)) {
        // The pair moved this list itself; passing it back would move the other list again.
        removeSent(list);
        return std::nullopt;
    }
    const QString target = FolderMap::target(folder, m_bases.value(list), m_bases.value(other));
    const QString before = at();
    if (target == before)
        return std::nullopt;
    insertSent(other);
    ++m_sends;
    return follow(other, target, before, m_sends, std::move(at), std::move(open),
                  std::move(missing));
}

QCoro::Task<> ListPair::follow(List other, QString target, QString before, int send, At at,
                               Open open, Missing missing)
{
    const std::optional<bool> opened = co_await m_guard(open(target));
    // A newer change took over: its result decides, not this one's.
    if (send != m_sends)
        co_return;
    if (opened == false) {
        removeSent(other);
        reset();
        missing(target);
        co_return;
    }
    // The other list stayed where it was, so no change of it will come to consume the mark.
    if (at() == before)
        removeSent(other);
}

void ListPair::insertSent(List list)
{
    if (m_sent.contains(list))
        return;
    m_sent.insert(list);
    Q_EMIT sentChanged();
}

void ListPair::removeSent(List list)
{
    if (m_sent.remove(list))
        Q_EMIT sentChanged();
}

void ListPair::reset()
{
    setBases({});
    setSent({});
}
