#pragma once

#include <QLatin1StringView>
#include <QString>
#include <functional>

class Defaults;
class QWidget;

// The one intro window of the process. Closing it in any way records in the settings that
// the introduction has been seen.
namespace IntroWindow {

// Whether the introduction has been seen; false while the setting is absent or not a Bool.
bool isSeen(const Defaults &settings);

// Builds the window's content. close closes the intro window open at the time it is called
// (nothing when none is); it may be kept and called later.
using Content = std::function<QWidget *(const std::function<void()> &close)>;

// Shows the intro window, centred on the screen under the pointer. While it is open, the open
// window is brought forward again and title and content are not used. Closing the window sets
// Settings::IntroSeen in settings, which must outlive it.
void open(const QString &title, const Content &content, Defaults &settings);

// The intro window while it is open, else null.
QWidget *window();

} // namespace IntroWindow
