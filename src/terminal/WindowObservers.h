#pragma once

#include <QList>
#include <QMetaObject>

// The connections a terminal window makes to hear about itself (closing, moving, resizing):
// kept here so that the window's closing handler can drop them all at once. Going away does
// not drop them; dropAll() does.
class WindowObservers {
public:
    void add(const QMetaObject::Connection &connection);
    // Disconnects every connection and empties the list.
    void dropAll();

    const QList<QMetaObject::Connection> &list() const { return m_list; }

private:
    QList<QMetaObject::Connection> m_list;
};
