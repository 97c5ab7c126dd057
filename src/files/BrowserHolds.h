#pragma once

#include <QHash>
#include <QObject>

class ServerSession;

namespace QCoro {
template <typename T> class Task;
}

// Who still works over a browser's server session besides its window: an editor window keeps
// the session it reads and writes through after the terminal window that made it closed. A
// window's close waits for the last hold on a browser's session to go before it closes that
// browser and ends its master; at quit the masters end with all others. Main thread only.
class BrowserHolds : public QObject {
    Q_OBJECT
public:
    static BrowserHolds &instance();

    static void hold(const ServerSession *session);
    // One hold of the session goes; with its last one, released() is emitted.
    static void release(const ServerSession *session);
    static bool held(const ServerSession *session);
    // Returns once the session has no hold (at once when it has none, or has gone).
    static QCoro::Task<void> unheld(const ServerSession *session);

Q_SIGNALS:
    // A session lost its last hold.
    void released();

private:
    using QObject::QObject;

    QHash<const ServerSession *, int> m_holds;
};
