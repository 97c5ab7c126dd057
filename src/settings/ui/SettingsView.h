#pragma once

#include <QWidget>

class Defaults;
class HostStore;
class SidebarSettings;
struct SidebarPane;
class Updates;

// The settings window: a sidebar of the panes (General, Appearance, Passwords, Snippets,
// Files) beside the one chosen, which it builds each time it is shown. The chosen pane is the
// setting "settingsPane": choosing a row writes it, and a write from elsewhere while the window
// is open shows that pane (a pane that cannot be shown, or a text that names none, shows
// General). Closing the window sets it back to General, so that the next plain opening starts
// there. Ctrl+Shift+W and Escape close it. The settings, the store and the updates must
// outlive it.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int Width = 720;
    static constexpr int Height = 500;
    static constexpr int SidebarWidth = 200;

    SettingsView(Defaults &settings, HostStore &store, Updates &updates, QWidget *parent = nullptr);
    ~SettingsView() override;

    // Shows the window on the stored pane and brings it to the front; the first time centred
    // on the screen under the pointer.
    void open();

    SidebarSettings *content() const { return m_content; }

Q_SIGNALS:
    // The user chose another light or dark look in the Appearance pane, for the application to
    // apply to every window.
    void appearanceChanged();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *makePane(const SidebarPane &row);
    void showStoredPane();
    // After a pane is shown, no field of it has the keyboard: the sidebar has it.
    void focusSidebar();

    Defaults &m_settings;
    HostStore &m_store;
    Updates &m_updates;
    SidebarSettings *m_content;
    bool m_placed = false;
};
