#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

class QMimeData;

// Remote items of a file panel on the clipboard or in a drag, as its copy command and its
// drag source write them: under kServerItemType, items separated by NUL bytes, each the
// upper-case UUID of the panel's server side, a line feed and the absolute remote path, as
// remote text (bytes that need not be UTF-8). They are read only from data this process made
// (OwnMimeData): another program's data under the same type is not looked at.
namespace SFTP {

inline constexpr char kServerItemType[] = "app.quillmere.server-item";

struct ServerItem {
    QUuid panel;
    QString path;
    friend bool operator==(const ServerItem &, const ServerItem &) = default;
};

// The bytes under kServerItemType of these absolute paths of one panel's server side.
QByteArray encodeServerItems(const QUuid &panel, const QStringList &paths);

// Every well-formed server item of `data`, in order; items without a panel UUID on their
// first line or without a path are skipped; none when data is not our own. Main thread only.
QList<ServerItem> serverItems(const QMimeData *data);

// The paths of the items of `data` that come from `panel`, in order; none when there are none.
// Main thread only.
std::optional<QStringList> draggedServerItems(const QMimeData *data, const QUuid &panel);

} // namespace SFTP
