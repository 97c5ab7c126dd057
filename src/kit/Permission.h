#pragma once

#include <QHashFunctions>
#include <QUrl>

// A privacy permission that an application on the kit may need. This desktop asks none of
// them: every one is granted, asking does nothing and there is no settings page to open.
class Permission {
public:
    enum Kind { Accessibility, ScreenRecording };

    constexpr Permission(Kind kind) : m_kind(kind) {}
    constexpr Kind kind() const { return m_kind; }

    // Read anew at every call; never prompts.
    bool isGranted() const;
    void ask() const;
    // The page of the system settings for the permission; empty, there is none here.
    QUrl settingsUrl() const;

    friend constexpr bool operator==(Permission, Permission) = default;

private:
    Kind m_kind;
};

inline size_t qHash(Permission permission, size_t seed = 0)
{
    return qHash(int(permission.kind()), seed);
}
