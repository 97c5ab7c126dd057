#pragma once

#include "remote/RemoteFile.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

// What one side of a file panel, this computer or a server, has listed: its folder, the rows
// of that folder, the expanded subfolders and the rows listed inside each.
struct FileListing {
    // The listed folder; rows of another folder make another list.
    QString folder;
    QList<RemoteFile> rows;
    // The rows of each expanded subfolder, by the subfolder's row identifier.
    QHash<QString, QList<RemoteFile>> children;
    // Row identifiers of the expanded subfolders.
    QSet<QString> expanded;
};

// A side that a file list shows: the local browser or a server's. It announces every change
// of its listing with listingChanged() (several may come for one listing); the list then reads
// listing() and changes only the rows that differ. Main thread only.
class FileSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual FileListing listing() const = 0;
    // Lists a folder row (or a link to a folder) inside its row, or takes those rows away.
    virtual void setExpanded(const RemoteFile &folder, bool expanded) = 0;

Q_SIGNALS:
    void listingChanged();
};
