#pragma once

#include "kit/AppSettings.h"

#include <QList>
#include <QString>

// The panes of the settings window (SettingsPane, in the order of its sidebar). The chosen one
// is kept as its text under Settings::SettingsPane; a window that wants the settings window on
// a given pane writes it there first.

// Every pane, in order.
const QList<SettingsPane> &settingsPanes();
// The stored text of a pane: "general", "appearance", "passwords", "snippets", "files".
QString toString(SettingsPane pane);
// The pane stored as `text`; the first pane for a text that names none.
SettingsPane settingsPaneFrom(const QString &text);
