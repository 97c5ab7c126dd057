/*
 * Carries menu actions to a terminal window and finds which window is the active one. Each action
 * checks the QPointer first, so a value kept after its window is gone does nothing. Listeners call
 * current() again after changed(), which carries no data.
 */
#include "window/ui/FocusedTerminal.h"

#include "terminal/WindowPanes.h"
#include "window/ui/TerminalWindow.h"

#include <QApplication>

void FocusedTerminal::split(bool vertical) const
{
    if (window)
        window->panes().split(vertical, std::nullopt, window->state().view() == ViewMode::Files);
}

void FocusedTerminal::closePane() const
{
    if (window)
        window->panes().close(window->panes().focused());
}

void FocusedTerminal::toggleBroadcast() const
{
    // Reads the window's present state, not the broadcasting field, which may be out of date by
    // now.
    if (window)
        window->panes().setBroadcast(!window->panes().broadcast());
}

void FocusedTerminal::setView(ViewMode view) const
{
    if (window)
        window->state().setView(view);
}

FocusedTerminals &FocusedTerminals::instance()
{
    // Never deleted, so no destructor runs at exit after QApplication is gone. The first call must
    // come once qApp exists, as the constructor connects to it.
    static FocusedTerminals *focused = new FocusedTerminals;
    return *focused;
}

FocusedTerminals::FocusedTerminals()
{
    // Another window or tab coming forward changes which terminal is the key one.
    connect(qApp, &QApplication::focusChanged, this, &FocusedTerminals::touch);
}

std::optional<FocusedTerminal> FocusedTerminals::current() const
{
    QWidget *active = QApplication::activeWindow();
    // Null while no window of this application is active.
    if (!active)
        return std::nullopt;
    for (TerminalWindow *window : TerminalWindow::all()) {
        // A frame shows only its current tab.
        if (window->window() == active && window->isVisible())
            return window->focusedTerminal();
    }
    return std::nullopt;
}

void FocusedTerminals::touch()
{
    Q_EMIT changed();
}
