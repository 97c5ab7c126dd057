#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>

class Cancellation;

namespace QCoro {
template <typename T> class Task;
}

// Who is making the ssh master of each control socket of this process. All connections of a
// window to one server (its terminal panes, its file side) start ssh on the window's one
// control socket with ControlMaster=auto: the first to listen there becomes the master and the
// others share its login. But ssh looks for a master only before it logs in: two that start
// before either listens both log in, both try to listen, and the one that loses says
// "ControlSocket … already exists, disabling multiplexing" and keeps a login of its own. So
// one connection at a time makes the master of a socket, and the others wait for their turn:
// they join once the master listens, or one of them makes it once its maker gave up.
//
// A master may wait on a person (a password typed into a terminal, a dialog) or never come:
// the others wait for it a bounded time from when it began, and then start alone, without
// becoming a master (Host::Sharing::JoinOnly), which can't race it. Main thread only.
class ControlMasters : public QObject {
    Q_OBJECT
public:
    enum class Turn {
        // Nobody listens at the socket and nobody is making its master: the caller makes it
        // (Host::Sharing::MayBeMaster) until a master listens there, it calls release(), or
        // it is destroyed.
        Make,
        // A master listens at the socket: start to share it.
        Join,
        // The master being made did not listen within the wait: start without becoming one.
        Alone,
    };

    // How long a connection waits for a master that another one is making.
    static constexpr int WaitMs = 10000;

    // The turn of maker at socket, once it has come. The wait ends waitMs after the master
    // being made began, at the latest. Throws Cancelled when cancellation is cancelled
    // meanwhile, or maker is destroyed.
    static QCoro::Task<Turn> turn(QString socket, const QObject *maker, int waitMs = WaitMs,
                                  const Cancellation *cancellation = nullptr);
    // maker no longer makes the master at socket (its ssh ended, or listens): whoever waits
    // has its turn. Nothing when maker isn't the one making it.
    static void release(const QString &socket, const QObject *maker);
    // Whether a master listens at socket: it takes connections (a socket file left by a
    // master that died does not).
    static bool listening(const QString &socket);

Q_SIGNALS:
    // The master of socket is no longer being made: it listens, or its maker gave up.
    void settled(const QString &socket);

private:
    struct Making {
        const QObject *maker = nullptr;
        QElapsedTimer since;
        QMetaObject::Connection gone;
    };

    static ControlMasters &instance();
    void begin(const QString &socket, const QObject *maker);
    void settle(const QString &socket);

    QHash<QString, Making> m_making;
};
