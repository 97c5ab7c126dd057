#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace QCoro {
template <typename T> class Task;
}

// When a window's control socket is free for a master with other options. A browser that
// replaces another on the same socket after a change of the connection's options would
// otherwise join the master already listening there, and the change would do nothing. So
// the old browser closes first, then the master there is told to stop listening (ssh -O
// stop): the socket goes, while the sessions already on that master (the window's terminal
// panes) go on. The next connection then starts a master of its own. Main thread only.
class SocketRelease : public QObject {
    Q_OBJECT
public:
    // Starts releasing socket at once: waits for `earlier` (a release of the same socket
    // still going on) and for `closing` (the old browser's close), then asks the master at
    // socket, serving destination, to stop listening, and waits a bounded time for that.
    static std::shared_ptr<SocketRelease> start(QCoro::Task<void> closing, const QString &socket,
                                                const QString &destination,
                                                std::shared_ptr<SocketRelease> earlier);

    // How long the stop request may take before it is given up.
    static constexpr int StopTimeoutMs = 5000;

    QString socket() const { return m_socket; }
    bool isDone() const { return m_done; }
    // Returns once the release is done (at once when it is).
    QCoro::Task<void> wait();

Q_SIGNALS:
    void done();

private:
    explicit SocketRelease(const QString &socket);
    static QCoro::Task<void> run(std::shared_ptr<SocketRelease> self, QCoro::Task<void> closing,
                                 QString destination, std::shared_ptr<SocketRelease> earlier);
    void finish();

    QString m_socket;
    bool m_done = false;
};
