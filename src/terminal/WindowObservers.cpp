/*
 * Collects connection handles and disconnects them together on request, after which the list is
 * empty and can be filled again.
 */
#include "terminal/WindowObservers.h"

#include <QObject>

void WindowObservers::add(const QMetaObject::Connection &connection)
{
    m_list.append(connection);
}

void WindowObservers::dropAll()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_list))
        QObject::disconnect(connection);
    m_list.clear();
}
