#pragma once

#include "platform/OwnMimeData.h"
#include "remote/RemoteFile.h"

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <optional>

class FileBrowser;

namespace QCoro {
template <typename T> class Task;
}

// The data of a drag of server rows out of a file list, made by the list's drag provider:
// the rows' remote paths (RemotePaths::MimeType) and server items (SFTP::kServerItemType) for
// our own drop targets, and the rows' files as text/uri-list for any receiver. The paths are
// taken when the data is made. The files are fetched only when first asked for: one delivery
// for all rows, which later requests share, downloads each row through the browser's transfer
// list into a drag folder of its own, which the browser's DragFolders keep; a row that can't be
// delivered is left out. The browser is held weakly. Main thread only.
class ServerDragData : public OwnMimeData {
    Q_OBJECT
public:
    static constexpr char UriListType[] = "text/uri-list";

    ServerDragData(FileBrowser &browser, const QList<RemoteFile> &rows);
    ~ServerDragData() override;

    const QList<RemoteFile> &rows() const { return m_rows; }
    // The rows' absolute remote paths, in their order.
    const QStringList &paths() const { return m_paths; }

    // The private types, and text/uri-list.
    QStringList formats() const override;

    // The local paths of the delivered items in the rows' order, without the rows that could
    // not be delivered; starts the delivery unless it started already. Our own panels await
    // this rather than asking for text/uri-list. Ends also when this data goes meanwhile.
    QCoro::Task<QStringList> delivered();

protected:
    // For text/uri-list, waits for the delivery while events go on (the transfer list shows
    // its progress) and answers its files as file URLs.
    QVariant retrieveData(const QString &type, QMetaType preferred) const override;

private:
    // The delivery, started on first use.
    QFuture<QStringList> delivery() const;

    QPointer<FileBrowser> m_browser;
    QList<RemoteFile> m_rows;
    QStringList m_paths;
    mutable std::optional<QFuture<QStringList>> m_delivery;
};
