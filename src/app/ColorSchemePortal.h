#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>
#include <optional>

// The desktop's light or dark preference, as the freedesktop settings portal tells it
// ("color-scheme" of "org.freedesktop.appearance": 1 prefers dark, 2 prefers light, 0 has no
// preference), followed while it changes. Main thread only.
class ColorSchemePortal : public QObject {
    Q_OBJECT

public:
    static constexpr QLatin1StringView Service{"org.freedesktop.portal.Desktop"};
    static constexpr QLatin1StringView Path{"/org/freedesktop/portal/desktop"};
    static constexpr QLatin1StringView Interface{"org.freedesktop.portal.Settings"};
    static constexpr QLatin1StringView Namespace{"org.freedesktop.appearance"};
    static constexpr QLatin1StringView Key{"color-scheme"};
    // The first read happens as the first window is being made: a portal that is slow to
    // start is not waited for longer than this.
    static constexpr int ReadTimeoutMs = 1000;

    explicit ColorSchemePortal(const QDBusConnection &bus, QObject *parent = nullptr);

    // Whether the desktop prefers dark: read from the portal on the first call, then kept up
    // to date by its change signal. False when there is no portal or no preference.
    bool prefersDark();

    // Whether a "color-scheme" value (as the portal sends it, possibly inside variants)
    // prefers dark.
    static bool isDark(const QVariant &value);

Q_SIGNALS:
    void prefersDarkChanged(bool dark);

private Q_SLOTS:
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    QDBusConnection m_bus;
    std::optional<bool> m_dark;
};
