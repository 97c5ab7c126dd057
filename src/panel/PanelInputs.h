#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class FileBrowser;
class HostStore;
class ListPair;
class LocalBrowser;

// What a window hands one of its file panels.
struct PanelInputs {
    FileBrowser *browser = nullptr;
    LocalBrowser *local = nullptr;
    ListPair *pair = nullptr;
    // The panel may show the local list beside its server list ("filesLocal" says where).
    bool showLocal = false;
    // The terminal's remote folder now, or none.
    std::function<std::optional<QString>()> terminalFolder;
    // The terminal's user name, or none; the panel's state follows later changes
    // (FilePanelState::setTerminalUser).
    std::optional<QString> terminalUser;
    // The server and local folders to open first.
    std::optional<QString> startFolder;
    std::optional<QString> startLocalFolder;
    // This is a second server's list shown in place of the local list, which it can give its
    // place back to.
    bool secondServer = false;
    // The browser of the other server list in the same window, or none.
    FileBrowser *beside = nullptr;
    // The application's servers and favourite folders; none in a panel that keeps no
    // favourites.
    HostStore *store = nullptr;
    // The window the panel is in, as window-wide requests name it; none when not known.
    QPointer<QObject> window;
};
