#pragma once

#include "terminal/WindowState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class FocusedLists;
class TerminalRef;
class TerminalWindow;

// What the key terminal window offers the menu bar: the focused pane's terminal, the window's
// title, its number of panes, whether typing goes into all panes, its view mode, and the
// actions on them. A value taken at one moment; the actions act on the window while it
// exists.
struct FocusedTerminal {
    std::shared_ptr<TerminalRef> ref;
    QString title;
    int panes = 0;
    bool broadcasting = false;
    ViewMode view = ViewMode::Terminal;

    // Adds a pane of the focused pane's server beside it (vertical: below it).
    void split(bool vertical) const;
    // Closes the focused pane.
    void closePane() const;
    void toggleBroadcast() const;
    void setView(ViewMode view) const;

    QPointer<TerminalWindow> window;
    // The window's two file lists, while its file panel shows a list beside the server's.
    QPointer<FocusedLists> fileLists;
    // The window's file panel shows a local folder and a server folder to synchronize.
    bool canSync = false;
};

// The focused terminal of the moment: the current tab of the active terminal frame, with a
// signal whenever it or what it offers may have changed. Main thread.
class FocusedTerminals : public QObject {
    Q_OBJECT
public:
    static FocusedTerminals &instance();

    std::optional<FocusedTerminal> current() const;

    // A window's published state changed, or the focus moved between windows.
    void touch();

Q_SIGNALS:
    void changed();

private:
    FocusedTerminals();
};
