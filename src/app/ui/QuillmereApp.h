#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class Defaults;
class HostListWindow;
class HostStore;
class OpenWindows;
struct Session;
class TerminalWindow;
class QWidget;

// The application's windows and what they share: the one server store (made the first time
// a window asks for it), the record of open terminal windows, the server list window (made
// once and kept when closed) and the terminal windows opened for sessions. Closing the last
// window leaves the application running; a later start of the program brings it forward
// through activate(). No settings window is made here yet, so nothing answers
// SettingsRequest and the buttons that would open one stay disabled. Main thread only.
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
    // Opens a terminal window for the session, or brings its open window forward.
    TerminalWindow *openTerminal(const Session &session);

    // Another start of the program asked for this one: with no window showing, the server
    // list shows; otherwise the window that was last active comes to the front.
    // `platformData` may carry the launcher's activation token for coming forward.
    void activate(const QVariantMap &platformData = {});

    // The window activate() would bring forward, or nullptr when no window is showing.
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
    // The work done once when the program ends, also when it ends without quitNow().
    void runTermination();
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
    std::unique_ptr<OpenWindows> m_openWindows;
    std::unique_ptr<HostListWindow> m_hosts;
    QPointer<QWidget> m_lastActive;
    QStringList m_unreadable; // backups kept since the last warning about them
    bool m_terminated = false;
};
