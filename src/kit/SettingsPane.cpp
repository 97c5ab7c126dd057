#include "kit/SettingsPane.h"

const QList<SettingsPane> &settingsPanes()
{
    static const QList<SettingsPane> panes{SettingsPane::General, SettingsPane::Appearance,
                                           SettingsPane::Passwords, SettingsPane::Snippets,
                                           SettingsPane::Files};
    return panes;
}

QString toString(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::General:
        return QStringLiteral("general");
    case SettingsPane::Appearance:
        return QStringLiteral("appearance");
    case SettingsPane::Passwords:
        return QStringLiteral("passwords");
    case SettingsPane::Snippets:
        return QStringLiteral("snippets");
    case SettingsPane::Files:
        return QStringLiteral("files");
    }
    return QStringLiteral("general");
}

SettingsPane settingsPaneFrom(const QString &text)
{
    for (const SettingsPane pane : settingsPanes()) {
        if (toString(pane) == text)
            return pane;
    }
    return settingsPanes().constFirst();
}
