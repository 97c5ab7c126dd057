#include "platform/ControlMasters.h"

#include "platform/Cancellation.h"
#include "platform/FirstOf.h"
#include "platform/MainThread.h"

#include <QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// How often a waiting connection looks whether the master listens.
constexpr int PollMs = 100;
} // namespace

ControlMasters &ControlMasters::instance()
{
    static ControlMasters masters;
    return masters;
}

bool ControlMasters::listening(const QString &socket)
{
    // Most looks find no file yet: no connection attempt for those.
    if (!QFileInfo::exists(socket))
        return false;
    const QByteArray path = QFile::encodeName(socket);
    sockaddr_un address{};
    if (path.isEmpty() || size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return true; // can't tell: the file is all there is to go by
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address));
    } while (result != 0 && errno == EINTR);
    // A full queue of connections still means someone listens.
    const bool accepted = result == 0 || errno == EAGAIN;
    ::close(fd);
    return accepted;
}

void ControlMasters::begin(const QString &socket, const QObject *maker)
{
    Making making;
    making.maker = maker;
    making.since.start();
    // A maker that goes without a word (its window closed) gives up making the master.
    making.gone =
        connect(maker, &QObject::destroyed, this, [socket, maker] { release(socket, maker); });
    m_making.insert(socket, making);
}

void ControlMasters::settle(const QString &socket)
{
    const auto making = m_making.constFind(socket);
    if (making == m_making.cend())
        return;
    disconnect(making->gone);
    m_making.erase(making);
    Q_EMIT settled(socket);
}

void ControlMasters::release(const QString &socket, const QObject *maker)
{
    QM_ASSERT_MAIN_THREAD();
    ControlMasters &masters = instance();
    const auto making = masters.m_making.constFind(socket);
    if (making != masters.m_making.cend() && making->maker == maker)
        masters.settle(socket);
}

QCoro::Task<ControlMasters::Turn> ControlMasters::turn(QString socket, const QObject *maker,
                                                       int waitMs, const Cancellation *cancellation)
{
    QM_ASSERT_MAIN_THREAD();
    const QPointer<const Cancellation> cancel(cancellation);
    const QPointer<const QObject> waiting(maker);
    ControlMasters &masters = instance();
    for (;;) {
        // One that went while it waited makes nothing.
        if (!waiting)
            throw Cancelled();
        if (cancel)
            cancel->throwIfCancelled();
        if (listening(socket)) {
            // Whoever was making it has made it.
            masters.settle(socket);
            co_return Turn::Join;
        }
        const auto making = masters.m_making.constFind(socket);
        if (making == masters.m_making.cend() || making->maker == maker) {
            if (making == masters.m_making.cend())
                masters.begin(socket, maker);
            co_return Turn::Make;
        }
        const qint64 left = waitMs - making->since.elapsed();
        if (left <= 0)
            co_return Turn::Alone;
        QList<SignalOf> wake{SignalOf(&masters, &ControlMasters::settled)};
        if (cancel)
            wake << SignalOf(cancel.data(), &Cancellation::cancelled);
        co_await firstOf(int(qMin<qint64>(left, PollMs)), wake);
    }
}
