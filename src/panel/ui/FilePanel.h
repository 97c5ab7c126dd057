#pragma once

#include "files/FileDrop.h"
#include "files/FileTransfers.h"
#include "model/Host.h"
#include "panel/PanelInputs.h"
#include "panel/ui/PanelViews.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class Defaults;
class FileBrowser;
class FileListModel;
class FilePanelState;
class FirstInput;
class FileTable;
class PanelDialogs;
class PanelDrops;
class PanelFavorites;
class QGraphicsOpacityEffect;
class ServerActions;
class ServerHeader;
class ServerOverlay;
class PanelRequests;
class LocalColumn;
class ProblemLine;
class Split;
class QVBoxLayout;
class QLabel;
class QMimeData;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The file side of one server in a terminal window: the server's list, and beside it or above
// it (as "filesLocal" says, for a panel that may show it) the local list, split by a line the
// user drags. The server column has Back, Forward, Up and Refresh, the current path, the state
// of the login (connecting, failed with "Try Again", ready), a problem line the user can
// dismiss, which also tells when a download has ended well, and a line about the browser's
// transfers. Local files dropped on the server list upload into the folder row they were
// dropped on, else into the current folder; what arrived is selected once the folder is
// listed again. The selected rows can be dragged out: a receiver gets them downloaded
// (ServerDragData). Shown for the first time, it starts its browser in the start
// folder, else (with "filesStart" "terminal") in the terminal's folder. What it holds and how
// it reacts is its FilePanelState; the panel shows it. Main thread only.
class FilePanel : public QWidget {
    Q_OBJECT
public:
    using Inputs = PanelInputs;

    // views: the transfers drawer and the synchronize sheet, as the window makes them.
    FilePanel(Inputs inputs, Defaults &settings, PanelViews views, QWidget *parent = nullptr);
    ~FilePanel() override;

    // The browser shown; none once it has gone.
    FileBrowser *browser() const;
    const Inputs &inputs() const;
    FilePanelState &state() const { return *m_state; }
    // The names, confirmations and sheets the panel asks for, and their dialogs.
    PanelRequests &requests() const { return *m_requests; }
    PanelDialogs &dialogs() const { return *m_dialogs; }

    FileListModel *model() const { return m_model; }
    FileTable *list() const { return m_list; }
    // The server list's header: its path bar, buttons and menus.
    ServerHeader *header() const { return m_header; }
    PanelFavorites &favorites() const { return *m_favorites; }
    QToolButton *refreshButton() const;
    // The line saying that the terminal and the files are another user's.
    ProblemLine *userNotice() const { return m_userNotice; }
    // The state of the login over the list while it is not ready.
    ServerOverlay *overlay() const { return m_overlay; }
    ServerActions &actions() const { return *m_actions; }
    // The line under the list: a problem, else the last download's notice.
    QLabel *problemLabel() const;
    QToolButton *dismissProblemButton() const;
    QWidget *problemBar() const;
    // The local list's column; none while the local list is not shown.
    LocalColumn *localColumn() const { return m_localColumn; }
    // The server list's column.
    QWidget *serverColumn() const { return m_serverColumn; }
    // The split between the local and the server column; none while the local list is not
    // shown.
    Split *split() const { return m_split; }
    // Whether the panel uses its dark colours: the application's palette is dark.
    bool appDark() const { return m_appDark; }
    // The line about the transfers, at the bottom, where there is no drawer: hidden while none
    // waits, goes or failed.
    QLabel *transfersLabel() const { return m_transfers; }
    // The transfers drawer; none where the transfer queue makes none.
    QWidget *drawer() const { return m_drawer; }
    // What that line says: how many transfers wait or go, the running one's name and done
    // part, and the newest failure; empty when there is nothing to say.
    static QString transfersLine(const FileTransfers::Status &status);

    // Asks for local files and folders and uploads them into the shown folder.
    void chooseUploads();

Q_SIGNALS:
    // Asks to show server in place of the local list (a panel with showLocal).
    void showServerInstead(const Host &server);
    // Asks to give the place of this second server's list back to the local list.
    void showLocalAgain();

public:
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    // The transfers line's width; which list has the focus.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildServerColumn(const PanelViews &views);
    // Puts the columns where the local list's place says.
    void layColumns();
    void showProblem();
    void showLoading();
    void showTransfers();
    // Fits the transfers line to its width.
    void elideTransfers();
    // The server list's drops: local files upload into the folder row they land on, else into
    // the folder shown; anything else (our own drags of server rows included) is refused.

    Defaults &m_settings;
    FilePanelState *m_state;
    PanelRequests *m_requests;
    PanelDialogs *m_dialogs;
    QPointer<FileBrowser> m_browser;
    bool m_appDark = false;

    FileListModel *m_model;
    QVBoxLayout *m_layout;
    QWidget *m_serverColumn = nullptr;
    LocalColumn *m_localColumn = nullptr;
    Split *m_split = nullptr;
    PanelFavorites *m_favorites = nullptr;
    ServerHeader *m_header = nullptr;
    ProblemLine *m_userNotice = nullptr;
    QGraphicsOpacityEffect *m_fade = nullptr;
    ServerOverlay *m_overlay = nullptr;
    // The user's first input while the list waits to take the keyboard.
    QPointer<FirstInput> m_firstInput;
    ServerActions *m_actions = nullptr;
    PanelDrops *m_drops = nullptr;
    FileTable *m_list;
    ProblemLine *m_problem;
    QLabel *m_transfers;
    // The transfers drawer, where the transfer queue makes one.
    QPointer<QWidget> m_drawer;
    // The whole line, before it is cut to fit.
    QString m_transfersLine;
};
