#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The mode in which this program answers ssh's questions for the file side's master
// connection. ssh runs the program named by SSH_ASKPASS with its question as the first
// argument and reads the answer from standard output; the master names this executable there
// and sets QUILLMERE_ASKPASS to the server's label, which selects the mode (any value, even an
// empty one). One question per process: a dialog, the answer printed, the process ends.
namespace Askpass {

inline constexpr char ModeVariable[] = "QUILLMERE_ASKPASS";

// What the dialog shows.
struct Question {
    // ssh's question, trimmed.
    QString prompt;
    // "Files on " and the server's label.
    QString title;
    // A host key to trust: answered "yes" by a Connect button, with no password field.
    bool hostKey = false;

    bool operator==(const Question &) const = default;
};

// Whether the environment selects this mode.
bool isSelected(const QProcessEnvironment &environment);
// The question in the process arguments (the program first): the first argument after it,
// trimmed; empty when there is none.
Question question(const QStringList &arguments, const QString &server);
bool isHostKeyQuestion(const QString &prompt);
// The Qt platform the dialog shows on: the inherited QT_QPA_PLATFORM when it names the window
// system whose display is there ("xcb" with DISPLAY, "wayland…" with WAYLAND_DISPLAY), else
// the display's own (Wayland, then X11, when both are there). None when there is no display:
// an inherited "offscreen" or "minimal" would show the question nowhere and never end.
std::optional<QString> platform(const QProcessEnvironment &environment);
// What the user is told when the question can't be shown anywhere.
QString noDisplayMessage(const QString &server);
// The line the mode prints on standard error then: ssh passes it into the master's log, where
// saidNoDisplay() finds it.
QByteArray noDisplayLine(const QString &server);
// Whether a master's log holds that line.
bool saidNoDisplay(const QString &log);
// What ssh reads: the answer and a line feed; nothing for Cancel.
QByteArray output(const std::optional<QString> &answer);

// Shows the question in a dialog and returns the answer, or none for Cancel. Made by the
// widget side, which makes the application object from argc and argv.
using Ask = std::function<std::optional<QString>(int &argc, char **argv, const Question &)>;

// The whole mode: asks on the platform() it can show on, prints the answer and ends the
// process, with status 0 for an answer and 1 for Cancel. Without a display it says so on
// standard error and ends at once with status 1.
[[noreturn]] void run(const QString &server, int &argc, char **argv, const Ask &ask);

} // namespace Askpass
