#pragma once

#include <QList>
#include <QString>

// The panes of the settings window, in the order of its sidebar. The chosen one is kept as
// its text under the setting "settingsPane"; a window that wants the settings window on a
// given pane writes it there first.
enum class SettingsPane { General, Appearance, Passwords, Snippets, Files };

// Every pane, in order.
const QList<SettingsPane> &settingsPanes();
// The stored text of a pane: "general", "appearance", "passwords", "snippets", "files".
QString toString(SettingsPane pane);
// The pane stored as `text`; the first pane for a text that names none.
SettingsPane settingsPaneFrom(const QString &text);
