#pragma once

#include "model/Host.h"
#include "panel/ui/PanelViews.h"

#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class Defaults;
class FileBrowser;
class FilePanel;
class HostStore;
class QVBoxLayout;
class Split;
class WindowFiles;

// The file side of a terminal window: the file panel of the server it is given, made anew
// when that server's record changes and kept while it stays the same. Beside the terminal it
// is the server's list alone. In place of the terminal it also shows the local folder, or a
// second server's list in the place of the local list, the two lists split by a line the
// user drags. The window's file side (browsers, sockets, list pairing) and the settings must
// outlive it. Main thread only.
class FileSide : public QWidget {
    Q_OBJECT
public:
    enum class Kind { BesideTerminal, InPlaceOfTerminal };

    // What the window hands its file side.
    struct Inputs {
        // The session's server, and the server and local folders its panel opens first.
        QUuid sessionHost;
        std::optional<QString> startFolder;
        std::optional<QString> startLocalFolder;
        // The terminal's remote folder now, or none: asked when a panel needs it.
        std::function<std::optional<QString>()> terminalFolder;
        // The terminal's user name now, or none: asked for a panel made now and whenever the
        // window says it may have changed (terminalChanged).
        std::function<std::optional<QString>()> terminalUser;
        // The window, as window-wide requests name it.
        QObject *window = nullptr;
        // The application's servers and favourite folders.
        HostStore *store = nullptr;
        // What the panels show of the work above the file side.
        PanelViews views;
    };

    FileSide(Kind kind, WindowFiles &files, Defaults &settings, Inputs inputs,
             QWidget *parent = nullptr);
    ~FileSide() override;

    Kind kind() const { return m_kind; }
    // Shows the panel of server and, in place of the terminal, the second server's panel
    // beside it (none: the local list's place is the local list's). Panels are made anew
    // only for other server records than the ones shown.
    void setServers(const Host &server, const std::optional<Host> &second = std::nullopt);
    // The terminal's user or folder may have changed (its prompt, title or folder report, or
    // the focused pane): the server's panel takes the user of the moment and asks again for
    // the folder.
    void terminalChanged();
    // Takes the panels down at once (a login still under way is cancelled rather than left
    // to wake up in a browser that has gone); setServers() makes them again.
    void clear();

    // The panel of the server; none before setServers().
    FilePanel *panel() const { return m_panel; }
    // The second server's panel; none without one.
    FilePanel *secondPanel() const { return m_secondPanel; }
    // The split of the second server's panel and the server's one; none without one.
    Split *split() const { return m_split; }

Q_SIGNALS:
    // The local list's panel asks to show server in its place.
    void showServerInstead(const Host &server);
    // The second server's panel gave its place back to the local list: the lists' pairing
    // is forgotten and the second server's browser closed.
    void showLocalAgain();
    // What the panel offers the menu bar (its two lists, FocusedLists, and whether it can
    // synchronize them) came, went or changed.
    void listsChanged();

private:
    FilePanel *serverPanel(const Host &host, bool local, FileBrowser *beside);
    FilePanel *besideServerPanel(const Host &host, FileBrowser *beside);
    void giveBackToLocal();

    Kind m_kind;
    WindowFiles &m_files;
    Defaults &m_settings;
    Inputs m_inputs;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    FilePanel *m_panel = nullptr;
    FilePanel *m_secondPanel = nullptr;
    Split *m_split = nullptr;
    std::optional<Host> m_server;
    std::optional<Host> m_second;
};
