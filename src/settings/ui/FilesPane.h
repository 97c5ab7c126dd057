#pragma once

#include "kit/ui/SettingsForm.h"

class Defaults;
class QCheckBox;
class QLineEdit;
class SettingsSection;
template <typename T> struct Setting;

// The Files pane of the settings window: the file panel, downloads and uploads, transfers and
// the name filters. Each control shows its setting as it is stored, follows writes made
// elsewhere, and stores the user's change at once; while the pane lives, a change of the name
// filters that the lists must follow is posted to them. Main thread only.
class FilesPane : public SettingsForm {
    Q_OBJECT
public:
    explicit FilesPane(Defaults &settings, QWidget *parent = nullptr);

    // Asks for the download folder, starting in the one stored, and stores the chosen one
    // (setDownloadFolder); a cancelled choice changes nothing.
    void pickFolder();
    // Stores `path` as the download folder, a folder inside the home folder as "~/…".
    void setDownloadFolder(const QString &path);
    // Shows the transfers log in the file manager, or the nearest folder of it that exists.
    void revealLog();

private:
    void addFilePanel();
    void addDownloads();
    void addTransfers();
    void addFilters();
    // A row of two checkboxes, "Local" and "Server".
    void addPerSide(SettingsSection *section, const QString &label, QWidget *local,
                    QWidget *server);
    QCheckBox *permissionsBox(const Setting<QByteArray> &setting);

    Defaults &m_settings;
};
