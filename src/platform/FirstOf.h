#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <functional>

namespace QCoro {
template <typename T> class Task;
}

// One signal of one object, as firstOf() waits for it: SignalOf(&socket,
// &QTcpSocket::connected). The signal's arguments are not passed on; a caller that needs
// them connects to the signal itself before it waits.
class SignalOf {
public:
    template <typename Sender, typename Signal>
    SignalOf(const Sender *sender, Signal signal)
        : m_connect([sender, signal](const QObject *context, std::function<void()> slot) {
              return QObject::connect(sender, signal, context, std::move(slot));
          })
    {
    }

    QMetaObject::Connection connect(const QObject *context, std::function<void()> slot) const
    {
        return m_connect(context, std::move(slot));
    }

private:
    std::function<QMetaObject::Connection(const QObject *, std::function<void()>)> m_connect;
};

// Waits for whichever of `sources` is emitted first and completes with its index in the
// list, or with -1 when none was emitted within timeoutMs (a negative limit waits for ever).
// Signals emitted after the first, or by objects already gone, are not looked at. Must be
// awaited on the thread the senders live on.
QCoro::Task<int> firstOf(int timeoutMs, QList<SignalOf> sources);
