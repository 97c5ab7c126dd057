#pragma once

#include <QString>
#include <optional>

// Where a terminal pane is and who is logged in there, read from what the terminal shows,
// so that the file side can follow the terminal.
namespace SFTP {

// The pane's remote folder: from the directory the shell reported (a file URL, whose host
// part is dropped, or an absolute path), else from a title of the form user@host:folder
// where the folder is "~", "~/..." or absolute. A folder beginning with "~" is left for the
// caller to resolve against the remote home. None when neither tells.
std::optional<QString> terminalFolder(const std::optional<QString> &reported,
                                      const std::optional<QString> &title);

// The user name of a title that begins user@host:.
std::optional<QString> terminalUser(const std::optional<QString> &title);

// The user name of a shell prompt line: none when the line is not a prompt (empty, longer
// than 120 characters, or not ending in #, $, % or >); the user of a user@host prompt,
// bracketed or not; else "root" for a prompt ending in # and an empty text for the others.
std::optional<QString> promptUser(const QString &line);

} // namespace SFTP
