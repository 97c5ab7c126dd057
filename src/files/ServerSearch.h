#pragma once

#include "remote/RemoteFile.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <optional>

class FileBrowser;

namespace QCoro {
template <typename T> class Task;
}

// A search below the current folder of a browser's list, through its session's operations,
// shown in the browser (the loading state while it runs, a failure on the problem line). Holds
// nothing but the browser: a search goes on when the object that started it has gone, and
// ends with AwaitGuard::Gone when the browser goes. Main thread only.
class ServerSearch {
public:
    explicit ServerSearch(FileBrowser &browser) : m_browser(browser) {}

    // The items below the current folder whose names contain text, ignoring case, without
    // those the user's name filters hide; none when the text is blank or the server can't
    // search (the problem line then says so). At most FileBrowser::SearchLimit paths.
    QCoro::Task<std::optional<QList<RemoteFile>>> search(QString text);
    // The same search of a browser that may have gone meanwhile: none then.
    static QCoro::Task<std::optional<QList<RemoteFile>>>
    searchIfThere(QPointer<FileBrowser> browser, QString text);

private:
    static QCoro::Task<std::optional<QList<RemoteFile>>> found(FileBrowser &browser, QString text);

    FileBrowser &m_browser;
};
