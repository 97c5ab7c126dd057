#pragma once

#include "terminal/ui/TerminalFrame.h"
#include "terminal/ui/TerminalFrames.h"
#include "window/ui/TerminalWindow.h"

#include <QCoreApplication>
#include <QEvent>

// Closes every terminal window a widget test opened and deletes their frames, so that the
// next test starts without windows and nothing reports to a record the test is about to drop.
inline void closeTerminalWindows()
{
    for (TerminalWindow *window : TerminalWindow::all())
        window->close();
    for (TerminalFrame *frame : TerminalFrames::frames())
        delete frame;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
