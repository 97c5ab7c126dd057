#pragma once

#include "kit/ui/SettingsForm.h"

class Defaults;
class HeadElidedLabel;
class QComboBox;
class QLabel;
class QPushButton;
class SettingsSection;
class Updates;

// The General pane of the settings window: connecting, the terminal, passwords and snippets,
// notifications, session logs and updates. Each control shows its setting as it is stored,
// follows writes made elsewhere, and stores the user's choice at once; the update controls go
// through `updates`. Main thread only.
class GeneralPane : public SettingsForm {
    Q_OBJECT
public:
    GeneralPane(Defaults &settings, Updates &updates, QWidget *parent = nullptr);

    // Asks for the folder of the session logs, starting in the one stored, and stores the
    // chosen one (setLogFolder); a cancelled choice changes nothing.
    void pickLogFolder();
    // Stores `path` as the folder of the session logs, a folder inside the home folder as "~/…".
    void setLogFolder(const QString &path);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void addConnecting();
    void addTerminal();
    void addPasswordsAndSnippets();
    void addNotifications();
    void addSessions();
    void addUpdates();
    // Enables the update controls while a check may start, with the footnote that says so,
    // and says when the last check was.
    void showUpdates();

    Defaults &m_settings;
    Updates &m_updates;
    SettingsSection *m_updatesSection = nullptr;
    QString m_updatesFooter;
    QComboBox *m_schedule = nullptr;
    QPushButton *m_checkNow = nullptr;
    QLabel *m_lastChecked = nullptr;
};
