#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QTimeZone>

// One entry of a file list: a row of a server listing or of a local folder. Rows live only in
// memory; two rows are equal only when every field is.
struct RemoteFile {
    enum class Kind { Folder, File, Link };

    QString name;
    Kind kind = Kind::File;
    qint64 size = 0;
    // distantPast() when the listed date could not be read.
    QDateTime modified;
    // The ten-character mode column: the type character and three permission triplets.
    QString mode;
    QString owner;
    QString group;
    // The listing gave a year instead of a time of day: `modified` holds midnight.
    bool dayOnly = false;
    // A link that leads to a folder; set by the browser once it has looked.
    bool folderLink = false;
    // Empty for an entry of the listed folder; otherwise the path of its folder relative to
    // the listed folder, without a leading or trailing "/".
    QString parent;

    // `name`, or `parent` + "/" + `name`: the row's identity in the list.
    QString id() const { return parent.isEmpty() ? name : parent + QLatin1Char('/') + name; }
    // The number of non-empty components of `parent`.
    int depth() const;
    // A folder, or a link to one: it can be opened and listed.
    bool leadsToFolder() const { return kind == Kind::Folder || folderLink; }
    // `mode` without its type character.
    QString permissions() const { return mode.mid(1); }
    // A file whose mode says it is a plain file (or says nothing): not a folder, a link, a
    // device, a pipe or a socket, which all list as files or links but hold no content that
    // a transfer can compare or replace.
    bool isRegularFile() const;

    // The earliest date a row can hold: 0001-01-01T00:00Z.
    static QDateTime distantPast();

    friend bool operator==(const RemoteFile &, const RemoteFile &) = default;
};
// Every field moves with its bytes, so a list of 100,000 rows grows by moving memory rather
// than row by row.
Q_DECLARE_TYPEINFO(RemoteFile, Q_RELOCATABLE_TYPE);

size_t qHash(const RemoteFile &file, size_t seed = 0);
