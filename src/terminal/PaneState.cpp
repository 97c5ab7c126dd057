#include "terminal/PaneState.h"

#include "platform/Defaults.h"
#include "platform/MainThread.h"
#include "terminal/TerminalSettings.h"

#include <QTimer>
#include <algorithm>

namespace {
// A session that ran longer than this gives its failure a fresh count of attempts.
constexpr std::chrono::seconds FreshCountAfter{30};
// At most one notification of each kind in this time.
constexpr std::chrono::seconds NotificationPause{5};
} // namespace

PaneState::Clock::~Clock() = default;

PaneState::Milliseconds PaneState::Clock::now() const
{
    return std::chrono::duration_cast<Milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void PaneState::Clock::after(Milliseconds delay, QObject *context, std::function<void()> action)
{
    QTimer::singleShot(delay, context, std::move(action));
}

PaneState::PaneState(const Defaults &settings, std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent), m_settings(settings),
      m_clock(clock ? std::move(clock) : std::make_shared<Clock>()), m_connectedAt(m_clock->now())
{
}

PaneState::~PaneState() = default;

int PaneState::allowedAttempts() const
{
    return int(std::max<qint64>(0, m_settings.get(Settings::ReconnectAttempts)));
}

PaneState::Milliseconds PaneState::reconnectDelay() const
{
    // Bounded so that a hand-edited huge value cannot overflow the timer.
    const qint64 seconds =
        std::clamp<qint64>(m_settings.get(Settings::ReconnectDelay), 0, 24 * 60 * 60);
    return std::chrono::seconds(seconds);
}

void PaneState::connectionClosed(std::optional<int> exitStatus)
{
    QM_ASSERT_MAIN_THREAD();
    m_closed = true;
    const Milliseconds now = m_clock->now();
    if (now - m_connectedAt > FreshCountAfter)
        m_attempts = 0;
    // Only ssh's own failure (255) is worth another try; a shell's exit is the user's.
    if (!m_settings.get(Settings::AutoReconnect) || exitStatus != std::optional<int>(255) ||
        m_attempts >= allowedAttempts()) {
        m_retrying = false;
        Q_EMIT changed();
        return;
    }
    ++m_attempts;
    m_retrying = true;
    const QUuid scheduledFor = m_connection;
    // Owned by this object: a pane that goes takes its pending reconnection along.
    m_clock->after(reconnectDelay(), this, [this, scheduledFor] {
        // "Stop", a manual reconnection or another end in between make this one stale.
        if (m_retrying && m_connection == scheduledFor)
            restartSession();
    });
    Q_EMIT changed();
}

void PaneState::reconnect(bool resetAttempts)
{
    QM_ASSERT_MAIN_THREAD();
    if (resetAttempts)
        m_attempts = 0;
    restartSession();
}

void PaneState::restartSession()
{
    m_retrying = false;
    m_closed = false;
    m_connectedAt = m_clock->now();
    m_connection = QUuid::createUuid();
    // The bar belongs to the old session's prompt.
    m_asking = false;
    m_dismissed = false;
    Q_EMIT restart();
    Q_EMIT changed();
}

void PaneState::stopRetrying()
{
    if (!m_retrying)
        return;
    m_retrying = false;
    Q_EMIT changed();
}

void PaneState::outputArrived(bool atPrompt)
{
    const bool asking = atPrompt && m_settings.get(Settings::AskPassword) && !m_dismissed;
    const bool dismissed = atPrompt && m_dismissed;
    if (asking == m_asking && dismissed == m_dismissed)
        return;
    m_asking = asking;
    m_dismissed = dismissed;
    Q_EMIT changed();
}

void PaneState::dismiss()
{
    m_dismissed = true;
    m_asking = false;
    Q_EMIT changed();
}

void PaneState::notify(const QString &text, bool isBell, bool watched)
{
    QM_ASSERT_MAIN_THREAD();
    if (!m_settings.boolean(isBell ? Settings::NotifyBell : Settings::NotifyServer))
        return;
    if (watched && m_settings.get(Settings::NotifyOnlyAway))
        return;
    std::optional<Milliseconds> &last = isBell ? m_lastBell : m_lastServerNotice;
    const Milliseconds now = m_clock->now();
    if (last && now - *last <= NotificationPause)
        return;
    last = now;
    Q_EMIT notification(m_host.name.isEmpty() ? m_host.address : m_host.name, text);
}
