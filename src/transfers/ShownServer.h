#pragma once

#include "remote/RemoteFile.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace QCoro {
template <typename T> class Task;
}

// The browser that shows a server, as that server's transfers see it: the little they take
// from the file side (whether its connection is ready, a reconnect, whether it is loading a
// folder, the rows it shows, a copy made on the server itself) and when that changes. The
// composer of a window makes one over each server's browser and hands it to the browser's
// queue, which so never knows the browser's class. Main thread only.
class ShownServer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ShownServer() override;

    // The browser's status says it is connected and ready.
    virtual bool isReady() const = 0;
    // Connects the browser again; its status tells how that went.
    virtual QCoro::Task<void> reconnect() = 0;
    // The browser is loading a folder.
    virtual bool isLoading() const = 0;
    // The browser is still the one its panel shows: it has not gone or been replaced.
    virtual bool isShown() const = 0;
    // The absolute server folder the browser shows.
    virtual QString folder() const = 0;
    // The rows the browser shows of folder(), as it lists them.
    virtual QList<RemoteFile> rows() const = 0;
    // The rows the browser shows of each expanded subfolder, by the subfolder's path.
    virtual QHash<QString, QList<RemoteFile>> expanded() const = 0;
    // The absolute server path of a row the browser shows.
    virtual QString pathOf(const RemoteFile &row) const = 0;
    // Copies items (absolute paths) into folder on the server itself, as the browser copies
    // between two of its folders.
    virtual QCoro::Task<void> copy(QStringList paths, QString folder) = 0;

Q_SIGNALS:
    // isReady() may have changed.
    void statusChanged();
    // isLoading() changed.
    void loadingChanged();
    // The browser begins to close: nothing more runs over its connection.
    void closing();
};
