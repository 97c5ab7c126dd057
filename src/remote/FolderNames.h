#pragma once

#include "remote/RemoteFile.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// What sftp's listing of a folder can't tell by itself, as the folder's shell sees it. sftp
// prints a name of printable ASCII without a backslash as itself, on a line of its own; any
// other name may read back as another name (an escape and the characters of one print alike)
// or print as several lines, one of which can read as a row of its own. The shell gives those
// names whole, NUL-separated, where they cannot stand for one another, and the links that
// lead to folders (sftp lists a link without its target).
//
// The folder's plain names are left out, unless a name has a line feed: in a large folder
// they are nearly all of them, and sftp's listing names each of them exactly, once no line of
// another name can pass for a row.
struct FolderNames {
    // The names the shell listed: those that do not print plainly, or every one when
    // complete.
    QSet<QString> names;
    QSet<QString> folderLinks;
    // Every name of the folder is in names: one of them has a line feed.
    bool complete = false;

    // The shell script that prints them for folder; with asRoot it runs under sudo, as the
    // sftp server of files as root does.
    static QString command(const QString &folder, bool asRoot);
    // The names from that command's output; none when the output is not all there.
    static std::optional<FolderNames> read(const QString &output);
    // The same for several folders at once: the command line that prints the names of each in
    // turn, and the names of each from its output, in order; none for a folder the shell could
    // not enter, and for those whose names the output does not hold whole.
    static QString command(const QStringList &folders, bool asRoot);
    static QList<std::optional<FolderNames>> readAll(QStringView output, qsizetype count);

    // Whether sftp prints the name as itself, on a line of its own: printable ASCII without a
    // backslash.
    static bool printsPlainly(const QString &name);
    // Whether a name has a line feed: sftp prints it as lines that may read as other rows.
    bool hasLineFeeds() const;

    // The rows of a listing of the folder that stand for its names, in their order, links to
    // folders marked. A row for a name the folder lacks is dropped. A name with a line feed
    // whose lines sftp printed as several rows gets the first of them, under its whole name;
    // the rows its other lines printed are dropped. A name appears once at most.
    QList<RemoteFile> checked(QList<RemoteFile> rows) const;
    // How many of the names listed no row stands for: names whose lines sftp printed in a way
    // no row could be told from (a name that starts with a line feed, say).
    qsizetype unshown(const QList<RemoteFile> &rows) const;
};
