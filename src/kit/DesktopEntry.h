#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

// Desktop entries (the freedesktop .desktop files) that start this program: the login item's
// autostart entry and the entry a per-user or system install puts in the applications menu
// are made from the one template here, so they all start the program the same way.
namespace DesktopEntry {

// The application's identifier, the file name of its entries without ".desktop".
inline constexpr QLatin1StringView Id{"app.quillmere"};

// The class of the program's windows on X11 (WM_CLASS), which Qt takes from the application's
// name; X11 taskbars match windows to an entry by it.
inline constexpr QLatin1StringView WindowClass{"Quillmere"};

// One argument of an Exec line: in double quotes, with a backslash before '"', '`', '$' and
// '\', and '%' written as "%%" so that it is not read as a field code. The launcher passes
// the program exactly this text, whatever characters the path holds.
QString execArgument(const QString &argument);

// A value as a desktop entry's string values are written: backslash, line feed, tab and
// carriage return as the escapes "\\", "\n", "\t" and "\r" (the launcher undoes these before
// it reads the Exec quoting, so a backslash in a path is written four times in the file).
QString escapedValue(const QString &value);
// The reverse of escapedValue, also reading "\s" as a space; nullopt for an escape that
// desktop entries do not have.
std::optional<QString> unescapedValue(const QString &written);

// The Exec value that starts the program at this absolute path, before escapedValue: the
// path as one execArgument, or, when it holds a "%", "/bin/sh" running it as the script
// `exec "$0"` with the path as $0.
QString exec(const QString &executablePath);

// The entry that starts the program at this absolute path: a [Desktop Entry] group with
// Type=Application, Name=Quillmere, the Exec line, Icon=app.quillmere, Terminal=false,
// StartupWMClass=Quillmere and the menu categories, as UTF-8 text ending in a line feed. A
// second start of the program hands over to the running one by itself, so the entry asks for
// no D-Bus activation.
QByteArray forExecutable(const QString &executablePath);

// The keys of the [Desktop Entry] group with their values unescaped; nullopt when the text
// is not a desktop entry (not UTF-8, not that group first, a line that is neither a group, a
// comment nor "key=value", a value with a bad escape, or a key given twice).
std::optional<QHash<QString, QString>> read(const QByteArray &text);

} // namespace DesktopEntry
