#pragma once

#include "kit/ui/SettingsForm.h"

#include <QFont>
#include <QList>
#include <QStringList>

class Defaults;
class HostStore;
class QPushButton;
class QSlider;
class QVBoxLayout;
class SettingsSection;
class ThemeEditor;
class ThemePreview;
struct Theme;
namespace ThemeList {
struct ReadFile;
}

// The Appearance pane of the settings window: a preview of the terminal's look, the theme,
// font, size, line spacing and transparency, the user's own themes (a row each, "New Theme"
// and the import of iTerm colour files), and the application's light or dark look and where a
// server's colour shows. Each control stores its setting at once and follows writes made
// elsewhere; the theme rows are kept by name and updated in place. A change of the light or
// dark setting is told (appearanceChanged) for the application to apply. Main thread only.
class AppearancePane : public SettingsForm {
    Q_OBJECT
public:
    AppearancePane(Defaults &settings, HostStore &store, QWidget *parent = nullptr);

    // Asks for iTerm colour files and imports them (importFiles); a cancelled choice changes
    // nothing, not even the message.
    void importITerm();
    // Imports the files and shows what failed under the theme rows until an import has none;
    // from ThemeList::ReadAsideFrom files on, once they are read off the main thread.
    void importFiles(const QStringList &paths);
    // Adds a copy of the theme that is on and turns it on.
    void addTheme();

    // The font the preview uses: the stored family at the stored size, else the system's
    // fixed-width font.
    static QFont terminalFont(const Defaults &settings);

    ThemePreview *preview() const { return m_preview; }
    const QList<ThemeEditor *> &themeRows() const { return m_rows; }
    QString importError() const { return m_importError; }

Q_SIGNALS:
    // "appearance" changed while the pane showed.
    void appearanceChanged();

private:
    void addLook();
    void addCustomThemes();
    void addWindows();
    void showThemes();
    void showPreview();
    void showFooter();
    // Adds what an import read and shows its message.
    void showImport(const QList<ThemeList::ReadFile> &read);

    Defaults &m_settings;
    HostStore &m_store;
    ThemePreview *m_preview = nullptr;
    SettingsSection *m_customSection = nullptr;
    QWidget *m_rowsBox = nullptr;
    QVBoxLayout *m_rowLayout = nullptr;
    QList<ThemeEditor *> m_rows;
    QString m_importError;
    QString m_footer;
};
