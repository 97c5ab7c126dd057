#pragma once

#include <QSet>
#include <QString>
#include <optional>

struct Host;

// The small text work around sftp batches and remote shell scripts: reading sftp's meter,
// error lines and working directory, quoting paths for batch lines, naming copies,
// checking new names, and converting between `ls` modes and permission bits.
// Remote text here is what RemoteText::decode made of the bytes. Words of a shell script are
// quoted by Shell::quoted.
namespace SFTP {

// A running transfer as sftp's progress meter shows it.
struct Progress {
    // Done part, 0 to 1.
    double fraction = 0;
    // The file name the meter shows.
    QString file;
    // Absent when the meter's speed cannot be read.
    std::optional<double> bytesPerSecond;
    // The estimated time left as printed; absent while the meter shows none or dashes.
    std::optional<QString> timeLeft;
    // The bytes of the file that are there so far (a resumed file's earlier part too), as the
    // meter rounds them (to whole units of 1024 once they pass four digits); absent when they
    // can't be read.
    std::optional<qint64> transferred;

    friend bool operator==(const Progress &, const Progress &) = default;
};

// The last meter redraw in recent sftp output. sftp cuts each redraw at the terminal's width
// in bytes: a name of multi-byte characters that fills the width leaves no fields to read.
std::optional<Progress> progress(const QString &text);
// The last meaningful line of sftp's or ssh's output: neither an echoed command, nor the
// meter's announcement, nor a meter redraw.
std::optional<QString> failure(const QString &text);
// The folder that sftp's `pwd` reported: the reply on the line right after the echo of the
// first "pwd" of the batch, as a name is printed in a listing (see decodedName). Nothing when
// there is no such reply, or when the folder's name holds a line break.
std::optional<QString> workingDirectory(const QString &text);

// An absolute remote path as one argument of an sftp batch line: in double quotes, with glob
// characters escaped outside them. Nothing when the path holds a line break. Only absolute
// paths may be given: sftp reads option letters after it has removed the quotes. Only the
// batch builder (SFTPBatch) calls this and escapeForListing: every batch line is written
// there, which also refuses a line too long for sftp.
std::optional<QString> escape(const QString &path);
// What a path escape() refuses is answered with.
QString lineBreakRefusal();
// The same for the path argument of an `ls` line: only `ls` expands braces, so there they are
// escaped too.
std::optional<QString> escapeForListing(const QString &path);

// How sftp prints a name in listings, `pwd` replies and error lines: control characters
// other than tab, CR and LF, DEL, characters that are not printable and bytes that are not
// UTF-8 as octal escapes of their bytes; everything else, a backslash too, as itself.
QString rendered(const QString &name);
// The name back from sftp's printing: the octal escapes sftp makes (control characters, DEL,
// bytes from 0x80) become bytes again. A backslash and three digits that sftp would not have
// written stay as they are. The printing is ambiguous (a name may hold "\377" itself); compare
// rendered() of the candidates to settle it.
QString decodedName(const QString &printed);

// The ssh destination: user, "@" and address, the address in brackets when it holds ":".
QString destination(const Host &host);
// A typed path made absolute against the remote home ("~", "~/x", "x" and "/x"), spaces and
// tabs around it trimmed first.
QString absolute(const QString &path, const QString &home);
// The same for a path taken exactly as given: blanks at its ends belong to its first and last
// names, which may begin or end with one.
QString absoluteExact(const QString &path, const QString &home);
// A folder the terminal reported, or a stored one: an absolute one is the folder's exact path
// and is kept as it is; "~" forms and relative names are read as typed (absolute()).
QString reportedFolder(const QString &folder, const QString &home);
// The paths none of whose ancestors is among `paths`, in their given order. "/" is the
// ancestor of every path; a path is not its own ancestor, so a repeated path stays repeated.
QStringList outermost(const QStringList &paths);
// The first free name of "name copy.ext", "name copy 2.ext", ...
QString copyName(const QString &name, const QSet<QString> &taken);
// The path of the first free local file among "name.ext", "name 2.ext", ... in folder.
QString unused(const QString &name, const QString &folder);
// Whether the name may name a new item or be the new name of one.
bool validName(const QString &name);
// Why validName() refuses a name, as the naming sheet of either list says it: a line break
// is told as such, anything else as empty or with a slash. Nothing for a valid name.
std::optional<QString> nameRefusal(const QString &name);

// The permission bits of an `ls` mode (its last nine characters), or nothing.
std::optional<int> permissions(const QString &mode);
// The ten-character `ls` mode of a folder, a link or a file with these permission bits.
QString mode(bool folder, bool link, int bits);
// The bits with execute added for each class that may read.
int folderMode(int bits);

} // namespace SFTP
