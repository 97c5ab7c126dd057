/*
 * Polls the focused pane's prompt on a timer and stores the user it names in the window state. The
 * state's view signal starts and stops the timer through followView(), and stop() sets a flag that
 * keeps it stopped for good.
 */
#include "window/PromptUserWatcher.h"

#include "platform/MainThread.h"
#include "terminal/TerminalRef.h"
#include "terminal/TerminalSession.h"
#include "terminal/WindowPanes.h"
#include "terminal/WindowState.h"
#include "vt/TerminalEmulator.h"
#include "window/PromptReading.h"

#include <QTimer>

namespace {

constexpr int ReadEveryMs = 1000;

} // namespace

PromptUserWatcher::PromptUserWatcher(WindowPanes &panes, WindowState &state, QObject *parent)
    : QObject(parent), m_panes(panes), m_state(state), m_tick(new QTimer(this))
{
    m_tick->setInterval(ReadEveryMs);
    connect(m_tick, &QTimer::timeout, this, &PromptUserWatcher::read);
    connect(&m_state, &WindowState::viewChanged, this, &PromptUserWatcher::followView);
    // viewChanged reports only later changes, so a window that already shows its files needs this
    // first call to start the timer.
    followView();
}

void PromptUserWatcher::followView()
{
    if (!m_stopped && m_state.view() != ViewMode::Terminal)
        m_tick->start();
    else
        m_tick->stop();
}

void PromptUserWatcher::read()
{
    QM_ASSERT_MAIN_THREAD();
    // Checked again here because read() is public and can be called without the timer.
    if (m_stopped || m_state.view() == ViewMode::Terminal)
        return;
    const Pane pane = m_panes.current();
    // A pane's session lives while its terminal is drawn (or runs on behind the files).
    TerminalSession *session = pane.ref ? pane.ref->session() : nullptr;
    if (!session)
        return;
    // A row that is no prompt, such as a running command's output, leaves the pane's last known
    // user in place.
    if (const std::optional<QString> user =
            PromptReading::userAtCursor(session->emulator()->snapshot()))
        m_state.setPromptUser(pane.id, *user);
}

void PromptUserWatcher::stop()
{
    m_stopped = true;
    followView();
}
