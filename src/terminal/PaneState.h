#pragma once

#include "model/Host.h"

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Defaults;

// What one pane of a terminal window decides about its session, apart from drawing it: the
// connection's identity (a new one restarts the terminal), what follows when ssh ends (the
// closed state, or an automatic reconnection while attempts are left), whether the password
// bar is wanted at the cursor's prompt, and which bells and program notifications become
// desktop notifications (one of each kind every 5 seconds). The pane view shows this state
// and acts on its signals. Main thread only.
//
// A scheduled reconnection belongs to this object: it is dropped when the object goes, so a
// closed pane never starts ssh again.
class PaneState : public QObject {
    Q_OBJECT
public:
    using Milliseconds = std::chrono::milliseconds;

    // Time as the pane counts it: a monotonic clock, and a way to run something later. Tests
    // give a clock of their own.
    class Clock {
    public:
        virtual ~Clock();
        virtual Milliseconds now() const;
        // Runs action after delay, unless context is gone by then.
        virtual void after(Milliseconds delay, QObject *context, std::function<void()> action);
    };

    // Settings are read when they matter (they must outlive this object). No clock: the
    // steady clock and the event loop's timers.
    explicit PaneState(const Defaults &settings, std::shared_ptr<Clock> clock = {},
                       QObject *parent = nullptr);
    ~PaneState() override;

    // The server, for the title of notifications.
    void setHost(const Host &host) { m_host = host; }

    QUuid connection() const { return m_connection; }
    int attempts() const { return m_attempts; }
    bool retrying() const { return m_retrying; }
    bool closed() const { return m_closed; }
    bool asking() const { return m_asking; }
    bool dismissed() const { return m_dismissed; }
    std::optional<Milliseconds> lastBell() const { return m_lastBell; }
    std::optional<Milliseconds> lastServerNotice() const { return m_lastServerNotice; }

    // The automatic reconnections allowed in a row (a stored value below 1 allows none) and
    // the wait before each (a negative one counts as none).
    int allowedAttempts() const;
    Milliseconds reconnectDelay() const;

    // ssh ended with this exit status (none: ended by a signal).
    void connectionClosed(std::optional<int> exitStatus);
    // Restarts the session now; resetAttempts also starts a fresh count.
    void reconnect(bool resetAttempts);
    // "Stop": a scheduled reconnection will not happen.
    void stopRetrying();
    // New output arrived; atPrompt: the cursor's row reads as a password prompt.
    void outputArrived(bool atPrompt);
    // "Not Now" for the prompt that stands.
    void dismiss();
    // A bell (isBell) or a program's notification. watched: the application is active and
    // the pane's window is its active window.
    void notify(const QString &text, bool isBell, bool watched);

Q_SIGNALS:
    // closed, retrying, attempts, asking or dismissed changed.
    void changed();
    // The session is to be ended and a new one started (connection() is the new identity).
    void restart();
    // A desktop notification is due.
    void notification(const QString &title, const QString &body);

private:
    void restartSession();

    const Defaults &m_settings;
    std::shared_ptr<Clock> m_clock;
    Host m_host;
    QUuid m_connection = QUuid::createUuid();
    Milliseconds m_connectedAt; // the current session's start
    int m_attempts = 0;
    bool m_retrying = false;
    bool m_closed = false;
    bool m_asking = false;
    bool m_dismissed = false;
    std::optional<Milliseconds> m_lastBell;
    std::optional<Milliseconds> m_lastServerNotice;
};
