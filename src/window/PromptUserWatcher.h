#pragma once

#include <QObject>

class QTimer;
class WindowPanes;
class WindowState;

// How a terminal window learns who its terminal is logged in as, for the file side to follow:
// once a second while the window shows its files, the focused pane's prompt line is read from
// its terminal as it stands (PromptReading::userAtCursor) and kept in the window's state
// (WindowState::setPromptUser), so that after su or sudo -i the files' user notice appears.
// Nothing is read while the window shows only its terminal, nor once stopped (the window
// closes). The panes and the state must outlive it. Main thread only.
class PromptUserWatcher : public QObject {
    Q_OBJECT
public:
    PromptUserWatcher(WindowPanes &panes, WindowState &state, QObject *parent = nullptr);

    // Reads the focused pane's prompt now, as each second does.
    void read();
    // Reads no more.
    void stop();

private:
    // Reads once a second while the files show.
    void followView();

    WindowPanes &m_panes;
    WindowState &m_state;
    QTimer *m_tick;
    bool m_stopped = false;
};
