#pragma once

#include <QObject>

class ColorSchemePortal;
class Defaults;
class QDBusConnection;

// The application's light or dark look: Fusion with a light or dark palette, chosen by
// "appearance" ("light", "dark"; any other value follows the desktop's preference, read
// from the settings portal and followed while it changes). Terminals keep their own colour
// theme either way. Main thread only.
class Appearance : public QObject {
    Q_OBJECT

public:
    Appearance(Defaults &settings, const QDBusConnection &bus, QObject *parent = nullptr);
    ~Appearance() override;

    // The application's one, on its settings and the session bus.
    static Appearance &shared();

    // Reads "appearance" and sets the application's palette to match.
    void apply();
    // Whether apply() chose the dark palette.
    bool isDark() const { return m_dark; }

Q_SIGNALS:
    void darkChanged(bool dark);

private:
    bool followsDesktop() const;
    void setDark(bool dark);

    Defaults &m_settings;
    ColorSchemePortal *m_portal;
    bool m_dark = false;
    bool m_applied = false;
};

namespace Prefs {
// Applies the stored "appearance" to the application (Appearance::shared()).
void applyAppearance();
} // namespace Prefs
