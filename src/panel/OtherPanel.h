#pragma once

#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <optional>

class FileBrowser;
class QMimeData;

// Server rows of another window's file panel on the clipboard or in a drag: the live browser
// they come from and their remote paths. Paste and drops on a server list copy them between
// the two servers.
struct OtherPanel {
    QPointer<FileBrowser> source;
    QStringList paths;
};

// The items of data whose panel is not ownPanel, all of the first such panel: its browser and
// their paths, in order. Items of any third panel are left out. None when there is no such
// item, or when the first one's window has been closed. A path that is not absolute or holds a
// line break is not used: any program of the session can offer the format. Main thread only.
std::optional<OtherPanel> otherPanel(const QMimeData *data, const QUuid &ownPanel);

// Whether an item's path may name something this process acts on.
bool usableServerPath(const QString &path);
