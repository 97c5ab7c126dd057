#pragma once

#include "terminal/PasswordFiller.h"
#include "terminal/ui/TerminalViews.h"

// A terminal window's password fill-in: the owner confirms in a dialog over the active
// window, and the secret is typed through the view that shows the pane (as the window that
// holds the views finds it: viewOf), as a key typed there is (a view scrolled back returns to
// the live screen). A pane that no view shows takes no fill-in.
class PasswordFill : public PasswordFiller {
    Q_OBJECT
public:
    PasswordFill(HostStore &store, const Defaults &settings, TerminalViews::ViewOfSession viewOf,
                 QObject *parent = nullptr);
};
