/*
 * Converts panes to and from their stored text and holds the one ordered list, whose first entry
 * doubles as the fallback.
 */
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
    return SettingText::encode(pane);
}

SettingsPane settingsPaneFrom(const QString &text)
{
    // Reordering the list changes this fallback, at present General.
    return SettingText::decode<SettingsPane>(text).value_or(settingsPanes().constFirst());
}
