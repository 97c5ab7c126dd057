#pragma once

#include "files/ui/SlowLoginHint.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

class FileBrowser;
class HostStore;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedLayout;

// What lies over a server list while its connection is not ready: a centred "Connecting to
// <server>…" with an indeterminate progress bar and, after a while, the slow-login hint; or,
// once the login failed, "Can't Show Files" with ssh's message as plain selectable text,
// "Try Again", and "Turn Off Files as Root" for a server whose files are handled as root.
// It covers the widget it is given (the server table), following its geometry as a sibling
// above it, so nothing the table draws on itself shows through; while the browser is ready it
// is hidden and the table takes every click. Main thread only.
class ServerOverlay : public QWidget {
    Q_OBJECT
public:
    enum class Shows { Nothing, Connecting, Failure };

    // browser: the list's browser (none, or gone later: the connection has closed). store: the
    // servers, where "Turn Off Files as Root" writes; none hides that button. firstFolder:
    // where the panel starts, used by "Try Again" while no folder was shown yet.
    ServerOverlay(FileBrowser *browser, HostStore *store,
                  std::function<std::optional<QString>()> firstFolder, QWidget *over,
                  std::chrono::milliseconds hintDelay = SlowLoginHint::Delay);

    Shows shows() const { return m_shows; }
    // "Connecting to <server>…" or "Can't Show Files"; empty while nothing shows.
    QString title() const;
    // The failure's message; empty otherwise.
    QString description() const;

    QLabel *descriptionLabel() const { return m_description; }
    QPushButton *tryAgainButton() const { return m_tryAgain; }
    QPushButton *rootButton() const { return m_turnOffRoot; }
    // The hint of the connecting attempt shown now; none while not connecting. Each attempt
    // gets a new one, so its wait starts again.
    SlowLoginHint *hint() const { return m_hint; }

    // Starts the connection again in the folder shown last, else where the panel starts.
    void tryAgain();
    // Clears the server record's root switch in the store; the window then opens the files
    // with the login user's rights.
    void turnOffFilesAsRoot();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showStatus();
    void place();

    QPointer<FileBrowser> m_browser;
    QPointer<HostStore> m_store;
    std::function<std::optional<QString>()> m_firstFolder;
    QWidget *m_over;
    std::chrono::milliseconds m_hintDelay;
    Shows m_shows = Shows::Nothing;

    QStackedLayout *m_pages;
    QWidget *m_connectingPage;
    QLabel *m_connecting;
    QProgressBar *m_progress;
    QPointer<SlowLoginHint> m_hint;
    QWidget *m_failurePage;
    QLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_description;
    QPushButton *m_tryAgain;
    QPushButton *m_turnOffRoot;
};
