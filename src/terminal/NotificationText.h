#pragma once

#include <QByteArray>
#include <optional>

class QString;

namespace NotificationText {

// The text of a notification that a program in a terminal asks for with an OSC escape:
// code 9 (the text itself; "4;…" is a progress report, not a notification) or code 777
// ("notify;title;body"). None for anything else. Safe on any thread.
std::optional<QString> notificationText(int code, const QByteArray &payload);

} // namespace NotificationText
