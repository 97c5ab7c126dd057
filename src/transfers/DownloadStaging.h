#pragma once

#include <QLatin1StringView>
#include <QSet>
#include <QString>

namespace QCoro {
template <typename T> class Task;
}

// The hidden local folders that downloads, copies between servers and sync runs fetch items
// into before they go to their place, as long as one still needs them. Main thread only.
namespace DownloadStaging {

// The prefix of a staging folder's name inside a download's destination.
inline constexpr QLatin1StringView Prefix{".quillmere-"};
// A new staging folder's name: the prefix and 8 upper-case hexadecimal digits.
QString name();

// The staging folders still needed, by their local paths.
QSet<QString> &folders();
// At quit: deletes every folder still in folders(), ignoring failures.
void removeAll();
// Removes a staging folder that is no longer needed, with everything in it (errors are
// ignored), and takes it out of folders().
void unstage(const QString &folder);
// The same off the main thread, for a folder that may hold a whole item: the system takes
// a while to free a large file. It stays in folders() until it is gone.
QCoro::Task<void> unstaged(QString folder);

} // namespace DownloadStaging
