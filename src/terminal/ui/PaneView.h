#pragma once

#include "kit/ui/FindTarget.h"
#include "model/Host.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class BehindWindowBlur;
class BroadcastBadge;
class ClosedBar;
class Defaults;
class HostStore;
class PaneController;
class PaneState;
class QShortcut;
class QVBoxLayout;
class QuillmereTerminalView;
class ServerFrame;
class TerminalFindBar;
class TerminalRef;
class TypingAlong;

// One pane of a terminal window: the terminal view its PaneController makes over the pane's
// TerminalRef, from the settings, inset on the theme's background, with the server's colour
// frame, the badge while typing goes into all panes, and at the bottom the closed bar or the
// password bar, as the controller's PaneState has them. A restart puts the controller's new
// view in place of the old.
//
// The window hands it the facts of the pane (set*) and hears what the pane asks for through
// its signals. The settings and the store must outlive it.
//
// It offers find over its terminal with a find bar above it, made the first time it is asked.
class PaneView : public QWidget, public FindTarget {
    Q_OBJECT
public:
    // controlPath: the window's control socket for this server, which the first ssh already
    // needs (the terminal starts here).
    PaneView(std::shared_ptr<TerminalRef> ref, const Host &host,
             const std::optional<QString> &controlPath, const Defaults &settings, HostStore &store,
             QWidget *parent = nullptr);
    ~PaneView() override;

    // The live server record; the terminal takes it at its next restart, theme and colour now.
    void setHost(const Host &host);
    // Radii of the window's bottom corners that this pane touches (0: it doesn't).
    void setBottomCorners(qreal leading, qreal trailing);
    // Typing goes into all panes (the window has more than one).
    void setBroadcasting(bool broadcasting);
    // This pane is left out of typing into all panes.
    void setMuted(bool muted);
    // The window has other panes: the closed bar offers Close Pane.
    void setCanClose(bool canClose);
    // The window's panes that typed or pasted text goes to as well while typing into all panes.
    void setTypingAlong(const TypingAlong &along);
    // The password references the password bar offers.
    void setPasswords(const QList<Host::Password> &passwords);
    // The window's control socket for this server, from the next restart on.
    void setControlPath(const std::optional<QString> &controlPath);

    const std::shared_ptr<TerminalRef> &ref() const;
    PaneController *controller() const { return m_controller; }
    PaneState *state() const;
    QuillmereTerminalView *terminalView() const;
    ClosedBar *closedBar() const { return m_closedBar; }
    BroadcastBadge *badge() const { return m_badge; }
    ServerFrame *serverFrame() const { return m_frame; }
    QWidget *passwordBar() const { return m_passwordBar; }
    BehindWindowBlur *blur() const { return m_blur; }
    // The inset around the terminal.
    int inset() const;
    // The pane's background: the theme's at the opacity setting.
    QColor background() const;

    void performFind(FindTarget::Action action) override;
    // None until find was first asked for.
    TerminalFindBar *findBar() const { return m_findBar; }

Q_SIGNALS:
    void toggleMute();
    // The program's title for this pane; empty when a new session starts.
    void titleChanged(const QString &title);
    void closePane();
    void manageSnippets();
    // The password bar: fill this reference in at this pane's prompt, or ask for one to paste.
    void passwordChosen(const QString &reference);
    void autofillRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeTerminal(QuillmereTerminalView *old, QuillmereTerminalView *view);
    void updateDecorations();
    void updateBars();
    void placeOverlays();
    void stackOverlays();
    std::optional<QColor> accent() const;
    bool dark() const;

    const Defaults &m_settings;
    PaneController *m_controller;
    QWidget *m_content;
    QVBoxLayout *m_layout;
    BehindWindowBlur *m_blur;
    ServerFrame *m_frame;
    BroadcastBadge *m_badge;
    ClosedBar *m_closedBar;
    QPointer<QWidget> m_passwordBar;
    TerminalFindBar *m_findBar = nullptr;
    QShortcut *m_reconnectKey;
    bool m_canClose = false;
    QList<Host::Password> m_passwords;
};
