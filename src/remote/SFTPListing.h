#pragma once

#include "remote/RemoteFile.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <memory>
#include <optional>

// Readers of long listings: sftp's `ls -lan` and `ls -ln` output, and what the name search
// prints. Dates are read in the given time zone (the Gregorian calendar); a listed time of
// day belongs to the year of `now` unless that lies more than a day ahead of `now`.
namespace SFTP {

// One long-listing line as a row, or nothing when the line is not one. The name is the
// rest of the line as printed.
std::optional<RemoteFile> file(const QString &line, const QDateTime &now, const QTimeZone &zone);

// The rows of sftp's output. sftp ends its lines at LF (on a terminal with CR LF), and a name
// with a line feed ends its line early: a line that is not a row, directly after a row,
// carries on that row's name after a line feed. Names are read back from sftp's escapes.
QList<RemoteFile> listing(const QString &text, const QDateTime &now = QDateTime::currentDateTime(),
                          const QTimeZone &zone = QTimeZone::systemTimeZone());

// The listing of one command of a batch.
struct Listing {
    QList<RemoteFile> files;
    // The output of this `ls` held a line that is neither a row nor part of a row's name, or
    // the batch's echoes were out of order around it: a server name printed lines of its own,
    // so the rows cannot be trusted.
    bool broken = false;
    // The lines of the command's output that are neither rows nor part of a row's name: what
    // a command other than `ls` printed, which for sftp is an error.
    QStringList others;

    friend bool operator==(const Listing &, const Listing &) = default;
};

// One listing per sent command, in batch order: the output of a batch, split at sftp's echo
// of each command ("sftp> " and the command line as sent, printed as sftp prints names). Only an
// echo of the next sent command opens its listing, so a name cannot open one. Rows are named by
// their last path component (sftp prints the folder's path in front of the entries of another
// folder). Any other line that reads as an echo is a line of the output it stands in (a name
// printed it) and marks that output broken. A command whose echo never came gives an empty
// listing.
QList<Listing> listings(const QString &text, const QStringList &commands,
                        const QDateTime &now = QDateTime::currentDateTime(),
                        const QTimeZone &zone = QTimeZone::systemTimeZone());

// sftp's line for an `ls` of a path the server doesn't have: "Can't ls: " and the path in
// double quotes, then " not found" (on a terminal its error lines end in an extra carriage
// return).
bool notFound(const QString &line);
// The same line cut short: sftp cuts its messages at about a thousand bytes, and a long path's
// does not end as it says, so whether the path is there is not told.
bool notFoundCutShort(const QString &line);

// The same listings read from sftp's output while sftp writes it: its bytes in pieces cut
// anywhere, each whole line read as it comes, so that little is left to read when sftp ends.
class ListingsReader {
public:
    // How sftp ends its lines: on a terminal at CR LF (an error line at CR CR LF); written
    // into a file at LF (an error line at CR LF). So a line of a terminal loses one CR.
    enum class LineEnds { Terminal, File };

    ListingsReader(const QStringList &commands, LineEnds ends,
                   const QDateTime &now = QDateTime::currentDateTime(),
                   const QTimeZone &zone = QTimeZone::systemTimeZone());
    ~ListingsReader();
    ListingsReader(const ListingsReader &) = delete;
    ListingsReader &operator=(const ListingsReader &) = delete;

    // The next bytes of the output.
    void add(QByteArrayView bytes);
    // After the last bytes: one listing per command, as listings() gives them.
    QList<Listing> finish();

private:
    struct State;
    friend QList<Listing> listings(const QString &, const QStringList &, const QDateTime &,
                                   const QTimeZone &);

    LineEnds m_ends;
    std::unique_ptr<State> m_state;
};

// The folder that the `pwd` of a batch reported, from its listing: its one line of output,
// when the listing is whole (SFTPText's workingDirectory() of that line).
std::optional<QString> workingDirectory(const Listing &pwd);

// The name search's POSIX shell script: enters folder and lists every item below it (not the
// folder itself) whose name matches the shell pattern, ignoring the case of ASCII letters, at
// most limit of them, in the order find walks them. Folder and pattern stay data. One find
// lists them all (GNU find's -printf), or, on a server without GNU find, one ls after find.
QString searchScript(const QString &folder, const QString &pattern, int limit);

// The same script for the entries of the folder itself (not the folder, nothing below them),
// all of them: a listing that no name can forge, read with searchResults like the search's.
QString folderScript(const QString &folder);

// The rows of that script's output, in its order. Every record in it ends in a NUL, which no
// name can hold, so each row is named by exactly the path found, whatever line breaks or other
// bytes it holds: by the path's last component, with the rest as its parent (the "./" in front
// dropped). Owner and group are numbers; dates are as `ls -l` shows them in UTC: to the minute
// within the six months before now, else the day only.
QList<RemoteFile> searchResults(const QString &output, const QDateTime &now);

} // namespace SFTP
