#pragma once

class QWidget;

// How the kit's windows come forward. The taskbar here lists windows, not applications, so
// there is no policy to switch: a shown window has its taskbar entry, and an application
// without windows has none.
namespace Activation {
// Brings the window to the front and gives it the keyboard.
void becomeRegular(QWidget *window);
// Called as a window closes; nothing needs switching on this desktop.
void update(QWidget *closing);
} // namespace Activation
