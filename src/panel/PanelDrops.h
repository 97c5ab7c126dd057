#pragma once

#include "files/FileDrop.h"
#include "remote/RemoteFile.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

class FileBrowser;
class LocalBrowser;
class QMimeData;

// What the two lists of a file panel do with a drop: the server list's and the Local list's
// drop rules (each: the first rule that matches decides) and the work behind them. Rows of the
// same server list move into the folder row they are dropped on; rows of another window's
// server list are copied between the servers; local files are uploaded, or on the Local list
// moved; server rows dropped on the Local list are fetched and placed under a free name; any
// other program's data is kept there as a file. Both browsers are held weakly. Main thread
// only.
class PanelDrops : public QObject {
    Q_OBJECT
public:
    // The base name of another program's data kept as a file.
    static constexpr char DroppedItem[] = "Dropped item";

    PanelDrops(FileBrowser *browser, LocalBrowser *local, QObject *parent = nullptr);

    // The server list's rules: own rows move into a folder row and never onto the list itself;
    // another live panel's rows copy; local files upload.
    FileDrop serverDrop();
    // The Local list's rules: every drop is taken as a copy; what it carries decides the work.
    FileDrop localDrop();

    // Moves server paths (`moving`), or else uploads local files, into the folder row, or into
    // the folder shown without one. False, doing nothing, while the server list is not ready.
    bool dropOnServer(const QStringList &files, const QStringList &moving,
                      const std::optional<RemoteFile> &into);
    // Takes a drop into the folder row, or into the folder shown without one. Always taken
    // while there is a Local list.
    bool dropLocally(const QMimeData *data, const std::optional<RemoteFile> &into);

    // The local files a drop carries, in order: its file URLs, the rest of its list left out.
    // None for a drag of server rows, whose files would be downloaded only to be read.
    static QStringList fileURLs(const QMimeData *data);
    // The format under which another program's data is kept: its first that is neither ours nor
    // the toolkit's own; none when it has no such format.
    static std::optional<QString> keptFormat(const QMimeData *data);
    // "Dropped item" with the usual suffix of a format, when it has one.
    static QString keptName(const QString &format);

Q_SIGNALS:
    // The work of a drop on the Local list has ended, as far as this process does it.
    void localDropDone();

private:
    void keepForeign(const QMimeData *data, const QString &folder);

    QPointer<FileBrowser> m_browser;
    QPointer<LocalBrowser> m_local;
};
