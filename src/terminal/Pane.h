#pragma once

#include "model/Host.h"

#include <QUuid>
#include <functional>
#include <memory>

class TerminalRef;

// One terminal pane of a window: its identity in the window, the server it connects to (as
// it was when the pane was made or restored) and the handle of its running terminal. The
// handle is shared, so copies of a pane, and the trees that hold them, share one session.
struct Pane {
    QUuid id = QUuid::createUuid();
    Host host;
    std::shared_ptr<TerminalRef> ref;

    bool operator==(const Pane &) const = default;
};

// Makes the terminal handle of a new pane: one with no session yet, hidden behind the file
// side when asked. The window that owns the panes supplies this.
using NewTerminalRef = std::function<std::shared_ptr<TerminalRef>(bool hiddenBehindFiles)>;
