#pragma once

#include <QString>

class QWidget;

// How the kit's windows come forward. The taskbar here lists windows, not applications, so
// there is no policy to switch: a shown window has its taskbar entry, and an application
// without windows has none.
namespace Activation {

// What a launcher gave one start of the program so that the window it asked for may take the
// focus from the program in front: an XDG activation token (Wayland) and a startup
// notification id (X11). Each is used for that one window's activation; neither is kept, nor
// left in the environment where child processes would inherit it.
struct LaunchTokens {
    QString activationToken;
    QString startupId;
};

// Brings the window to the front and gives it the keyboard, with the tokens of the start that
// asked for it when there are any.
void becomeRegular(QWidget *window, const LaunchTokens &tokens = {});
// Called as a window closes; nothing needs switching on this desktop.
void update(QWidget *closing);

} // namespace Activation
