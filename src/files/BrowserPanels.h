#pragma once

#include <QHash>
#include <QPointer>
#include <QUuid>

class FileBrowser;

// The live server browsers of every window by the identifier of the panel that shows each,
// held weakly: what a drag from another window names its source by. A browser enters as it is
// made and leaves as it closes (FileBrowser.cpp keeps the registry). Code that only finds a
// browser and hands it on needs nothing of the browser's class. Main thread only.
namespace BrowserPanels {

const QHash<QUuid, QPointer<FileBrowser>> &all();
// The live browser registered under id, or none.
QPointer<FileBrowser> of(const QUuid &id);

} // namespace BrowserPanels
