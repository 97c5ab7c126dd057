#pragma once

#include "remote/RemoteFile.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// What a folder on the server holds, as its shell sees it: every name, whole, and which of
// them are links that lead to folders. sftp prints a listing as lines of text, so a name with a
// line feed can print a line that reads as a row of its own; these names come NUL-separated
// and cannot stand for one another.
struct FolderNames {
    QSet<QString> all;
    QSet<QString> folderLinks;

    // The shell command line that prints them for folder; with asRoot it runs under sudo, as
    // the sftp server of files as root does.
    static QString command(const QString &folder, bool asRoot);
    // The names from that command's output; none when the output is not all there.
    static std::optional<FolderNames> read(const QString &output);
    // The same for several folders at once: the command line that prints the names of each in
    // turn, and the names of each from its output, in order; none for a folder the shell could
    // not enter, and for those whose names the output does not hold whole.
    static QString command(const QStringList &folders, bool asRoot);
    static QList<std::optional<FolderNames>> readAll(QStringView output, qsizetype count);

    // Whether a name has a line feed: sftp prints it as lines that may read as other rows.
    bool hasLineFeeds() const;

    // The rows of a listing of the folder that stand for its names, in their order, links to
    // folders marked. A row for a name the folder lacks is dropped. A name with a line feed
    // whose lines sftp printed as several rows gets the first of them, under its whole name;
    // the rows its other lines printed are dropped. A name appears once at most.
    QList<RemoteFile> checked(const QList<RemoteFile> &rows) const;
    // How many of the names no row stands for: names whose lines sftp printed in a way no row
    // could be told from (a name that starts with a line feed, say).
    qsizetype unshown(const QList<RemoteFile> &rows) const;
};
