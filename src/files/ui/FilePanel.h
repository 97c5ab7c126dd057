#pragma once

#include "files/FileTransfers.h"
#include "model/Host.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class Cancellation;
class Defaults;
class FileBrowser;
class FileListModel;
class FileTable;
class ListPair;
class LocalBrowser;
class QLabel;
class QMimeData;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The file panel of one server in a terminal window: the server's folder as a list (a tree
// of expandable folders), with Back, Forward, Up and Refresh, the current path, the state of
// the login (connecting, failed with "Try Again", ready) and a problem line the user can
// dismiss, which also tells when a download has ended well, and a line about the browser's
// transfers. Local files dropped on the list upload into the folder row they were dropped on,
// else into the current folder; what arrived is selected once the folder is listed again. The
// selected rows can be dragged out: a receiver gets them downloaded (FileBrowser::itemProvider).
// Shown for the first time, it starts its browser in the start folder, else (with
// "filesStart" "terminal") in the terminal's folder. Main thread only.
class FilePanel : public QWidget {
    Q_OBJECT
public:
    // What the window hands a panel.
    struct Inputs {
        FileBrowser *browser = nullptr;
        LocalBrowser *local = nullptr;
        ListPair *pair = nullptr;
        // The local list is shown beside the server list.
        bool showLocal = false;
        // The terminal's remote folder now, or none.
        std::function<std::optional<QString>()> terminalFolder;
        // The terminal's user name, or none.
        std::optional<QString> terminalUser;
        // The server and local folders to open first.
        std::optional<QString> startFolder;
        std::optional<QString> startLocalFolder;
        // This is a second server's list shown in place of the local list, which it can
        // give its place back to (showLocalAgain()).
        bool secondServer = false;
        // The browser of the other server list in the same window, or none.
        FileBrowser *beside = nullptr;
    };

    FilePanel(Inputs inputs, Defaults &settings, QWidget *parent = nullptr);
    ~FilePanel() override;

    // The browser shown; none once it has gone.
    FileBrowser *browser() const;
    const Inputs &inputs() const { return m_inputs; }
    // The folder asked for first: the start folder, else the terminal's under "filesStart"
    // "terminal", else none.
    std::optional<QString> firstFolder() const;

    FileListModel *model() const { return m_model; }
    FileTable *list() const { return m_list; }
    QToolButton *backButton() const { return m_back; }
    QToolButton *forwardButton() const { return m_forward; }
    QToolButton *upButton() const { return m_up; }
    QToolButton *refreshButton() const { return m_refresh; }
    QLabel *pathLabel() const { return m_path; }
    QLabel *statusLabel() const { return m_statusText; }
    QPushButton *tryAgainButton() const { return m_tryAgain; }
    // The line under the list: a problem, else the last download's notice.
    QLabel *problemLabel() const { return m_problemText; }
    QToolButton *dismissProblemButton() const { return m_dismissProblem; }
    QWidget *problemBar() const { return m_problemBar; }
    // The local folder line, with showLocal only.
    QLabel *localLabel() const { return m_local; }
    // The line about the transfers, at the bottom: hidden while none waits, goes or failed.
    QLabel *transfersLabel() const { return m_transfers; }
    // What that line says: how many transfers wait or go, the running one's name and done
    // part, and the newest failure; empty when there is nothing to say.
    static QString transfersLine(const FileTransfers::Status &status);

    // The primary action on a row of the list: a folder opens, a file downloads (as
    // "filesDoubleClick" asks).
    void activate(const QModelIndex &index);

Q_SIGNALS:
    // Asks to show server in place of the local list (a panel with showLocal).
    void showServerInstead(const Host &server);
    // Asks to give the place of this second server's list back to the local list.
    void showLocalAgain();

protected:
    void showEvent(QShowEvent *event) override;
    // Drops on the list; the transfers line's width.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start();
    void tryAgain();
    void goUp();
    void showStatus();
    void showPath();
    void showProblem();
    void showHistory();
    void showLocal();
    // Feeds the list the server side's hidden-files and folders-first settings.
    void showListSettings();
    // Selects the rows the browser highlights.
    void showHighlighted();
    void showTransfers();
    // Fits the transfers line to its width.
    void elideTransfers();
    // Uploads what a drop at a point of the list's viewport carries; false when it carries
    // anything but local files (our own drags of server rows included).
    bool drop(const QMimeData *data, const QPoint &at);

    Inputs m_inputs;
    Defaults &m_settings;
    QPointer<FileBrowser> m_browser;
    bool m_started = false;
    // Shared by every panel that started the same browser; cancelled when the last goes.
    std::shared_ptr<Cancellation> m_startCancellation;

    FileListModel *m_model;
    QToolButton *m_back;
    QToolButton *m_forward;
    QToolButton *m_up;
    QToolButton *m_refresh;
    QLabel *m_path;
    QProgressBar *m_busy;
    QLabel *m_local = nullptr;
    QStackedWidget *m_pages;
    QWidget *m_statusPage;
    QLabel *m_statusText;
    QPushButton *m_tryAgain;
    FileTable *m_list;
    QWidget *m_problemBar;
    QLabel *m_problemIcon;
    QLabel *m_problemText;
    QToolButton *m_dismissProblem;
    QLabel *m_transfers;
    // The whole line, before it is cut to fit.
    QString m_transfersLine;
};
