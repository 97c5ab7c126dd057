#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class Defaults;
class HostListWindow;
class SettingsView;
class HostStore;
class SavedTransfers;
class OpenWindows;
struct Session;
class TerminalWindow;
class QWidget;

// The application's windows and what they share: the one server store (made the first time
// a window asks for it), the record of open terminal windows, the server list window (made
// once and kept when closed) and the terminal windows opened for sessions. A desktop here has
// no Dock to bring a windowless application back, so closing the last window quits as Quit
// does (a Cancel keeps it running with the server list shown); a later start of the program
// shows the server list through activate(). No settings window is made here yet, so nothing
// answers SettingsRequest and the buttons that would open one stay disabled. Main thread only.
class QuillmereApp : public QObject {
    Q_OBJECT

public:
    explicit QuillmereApp(Defaults &settings, QObject *parent = nullptr);
    ~QuillmereApp() override;

    HostStore &store();
    OpenWindows &openWindows();
    // The server list window ("hosts"), made on first use.
    HostListWindow &hosts();
    // Shows the server list window and brings it to the front.
    void showHosts();
    // Shows the settings window on the pane stored in "settingsPane".
    void showSettings();
    // Opens a terminal window for the session, or brings its open window forward.
    TerminalWindow *openTerminal(const Session &session);

    // Another start of the program asked for this one: the server list shows, whatever else
    // is open (opened, no longer minimized, in front). `platformData` may carry the
    // launcher's activation token for coming forward.
    void activate(const QVariantMap &platformData = {});

    // The window in front (the last active one that is still shown, else any shown window),
    // or nullptr when no window is showing.
    QWidget *windowToRaise() const;

    // The questions a quit asks, in order: editors with unsaved changes, then, under
    // "confirmQuit", the open terminals. True when the user lets the quit go ahead; the
    // windows are then marked to reopen. A cancelled quit changes nothing.
    bool mayQuit();
    // A quit that asks nothing (confirmed, or asked for by the system): the windows are marked
    // to reopen and closed, the termination work runs, and the event loop ends.
    void quitNow();

public Q_SLOTS:
    // The Quit command: quits after mayQuit(); does nothing when the user cancels.
    void quit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The quit questions alone; true when the user lets the quit go ahead.
    bool userLetsQuit();
    // After a window closed: with no window left showing, quits as Quit does, or on a Cancel
    // shows the server list.
    void afterWindowClosed();
    // The work done once when the program ends, also when it ends without quitNow().
    void runTermination();
    // Makes this instance's temporary folder and removes, off the main thread, those of
    // instances no longer running.
    void sweepTemporaryFolder();
    // The terminal windows the quit question counts.
    static int openTerminals();
    // Tells the user, without stopping anything, that the settings file can't be written.
    void warnUnsaved(const QString &filePath);
    // Tells the user, once for all the values found at one time, which values could not be
    // read and where their text is kept.
    void warnUnreadable(const QString &backupKey);
    void showUnreadable();
    void showWarning(const QString &text, const QString &informative);
    // Runs the question; true when the button `proceed` was chosen.
    static bool ask(const QString &message, const QString &informative, const QString &first,
                    const QString &second, bool firstProceeds);

    Defaults &m_settings;
    std::unique_ptr<HostStore> m_store;
    // Keeps the unfinished transfers stored as they change, until the quit saves them.
    std::unique_ptr<SavedTransfers> m_savedTransfers;
    std::unique_ptr<OpenWindows> m_openWindows;
    std::unique_ptr<HostListWindow> m_hosts;
    std::unique_ptr<SettingsView> m_settingsWindow; // made when first asked for
    QPointer<QWidget> m_lastActive;
    QStringList m_unreadable; // backups kept since the last warning about them
    bool m_terminated = false;
    // A look at what a closed window left is due, or the quit questions are being asked.
    bool m_lookPending = false;
    bool m_asking = false;
};
