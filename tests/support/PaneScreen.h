#pragma once

#include "terminal/ui/PaneView.h"
#include "terminal/ui/QuillmereTerminalView.h"
#include "vt/TerminalEmulator.h"

#include <QString>

// What a pane's terminal shows, scrollback included; empty while it has none.
inline QString screen(const PaneView *pane)
{
    QuillmereTerminalView *view = pane ? pane->terminalView() : nullptr;
    return view ? QString::fromUtf8(view->emulator()->exportText()) : QString();
}
