#pragma once

#include "terminal/TerminalMenus.h"
#include "terminal/WindowState.h"

#include <QMap>
#include <QObject>

class Defaults;
class HostStore;
class PasswordFill;
class QAction;
class QButtonGroup;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;
class TitleButton;
class ToolbarMenuLabel;
class ViewModeButton;
class WindowPanes;

// Fills a terminal window's toolbar and keeps it in step with the window: the title button
// (the focused pane's server, and its terminal's title), a flexible space, the terminal
// controls (font size; split, snippets and password menus) with a fixed space after them
// while the terminal is shown, and the three view buttons. The menus show what
// TerminalMenus decides for the window's state and the store, rebuilt when either changes;
// the servers to split with are listed only when that submenu opens. A program that changes
// its title many times a second costs one update of the title button per frame. The title
// takes the room the other items leave: whole where it fits, else shortened. A click on the
// title asks to edit the focused pane's server (the window state's editing host); the view
// buttons set the window state's view mode; a snippet chosen is handed to the window
// (snippetChosen), which holds the terminal views it goes to. The window's state, panes, password
// fill-in, store and settings must outlive this object (it is a child of bar, and goes before the
// toolbar's items). Main thread only.
class TerminalToolbar : public QObject {
    Q_OBJECT
public:
    TerminalToolbar(QToolBar *bar, WindowState &state, WindowPanes &panes, PasswordFill &fill,
                    HostStore &store, Defaults &settings);
    ~TerminalToolbar() override;

    TitleButton *titleButton() const { return m_title; }
    QToolButton *smallerButton() const { return m_smaller; }
    QToolButton *biggerButton() const { return m_bigger; }
    ToolbarMenuLabel *splitButton() const { return m_split; }
    ToolbarMenuLabel *snippetsButton() const { return m_snippets; }
    ToolbarMenuLabel *passwordButton() const { return m_password; }
    // The button of a view mode.
    ViewModeButton *viewButton(ViewMode mode) const { return m_views.value(mode); }
    // Whether the terminal controls stand in the toolbar now.
    bool showsTerminalControls() const;

Q_SIGNALS:
    // A snippet was chosen in the snippets menu: the window types its command.
    void snippetChosen(const QString &command);

private:
    QMenu *menuFor(ToolbarMenuLabel *button);
    void fill(QMenu *menu, const QList<TerminalMenus::Entry> &entries);
    void perform(const TerminalMenus::Entry &entry, bool checked);
    void updateTexts();
    void updateView();
    void updateMenus();
    void rebuild(ToolbarMenuLabel *button, const TerminalMenus::Menu &menu);
    void stepFont(double (*step)(double));
    TerminalMenus::State state() const;

    WindowState &m_state;
    WindowPanes &m_panes;
    PasswordFill &m_fill;
    HostStore &m_store;
    Defaults &m_settings;
    TitleButton *m_title;
    QToolButton *m_smaller;
    QToolButton *m_bigger;
    ToolbarMenuLabel *m_split;
    ToolbarMenuLabel *m_snippets;
    ToolbarMenuLabel *m_password;
    QList<QAction *> m_terminalItems;
    QButtonGroup *m_viewGroup;
    QMap<ViewMode, ViewModeButton *> m_views;
    QTimer *m_titles;
    bool m_menusPending = false;
};
