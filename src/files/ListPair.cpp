#include "files/ListPair.h"

ListPair::ListPair(QObject *parent) : QObject(parent) {}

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

void ListPair::reset()
{
    setBases({});
    setSent({});
}
