#pragma once

#include <QHash>
#include <QObject>

class FileBrowser;

namespace QCoro {
template <typename T> class Task;
}

// Who still works over a browser besides its window: an editor window keeps the browser it
// reads and writes through after the terminal window that made it closed. A window's close
// waits for the last hold to go before it closes such a browser and ends its master; at quit
// the masters end with all others. Main thread only.
class BrowserHolds : public QObject {
    Q_OBJECT
public:
    static BrowserHolds &instance();

    static void hold(const FileBrowser *browser);
    // One hold of the browser goes; with its last one, released() is emitted.
    static void release(const FileBrowser *browser);
    static bool held(const FileBrowser *browser);
    // Returns once the browser has no hold (at once when it has none, or has gone).
    static QCoro::Task<void> unheld(const FileBrowser *browser);

Q_SIGNALS:
    // A browser lost its last hold.
    void released();

private:
    using QObject::QObject;

    QHash<const FileBrowser *, int> m_holds;
};
