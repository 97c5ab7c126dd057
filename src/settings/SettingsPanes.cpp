/*
 * Maps the settings panes to sidebar rows and back. A row carries the pane's text form as its id,
 * and paneOf() parses that id again, so toString() and settingsPaneFrom() must agree.
 */
#include "settings/SettingsPanes.h"

#include "kit/SettingsPane.h"

#include <QCoreApplication>

namespace {

struct PaneTexts {
    Q_DECLARE_TR_FUNCTIONS(SettingsPanes)
};

} // namespace

SidebarPane SettingsPanes::sidebarPane(SettingsPane pane)
{
    using Tint = PaneIcon::Tint;
    SidebarPane row{toString(pane), {}, {}, available(pane)};
    // There is no default case: a pane added to the enum without a case here gets a row with an
    // empty title and icon.
    switch (pane) {
    case SettingsPane::General:
        row.title = PaneTexts::tr("General");
        row.icon = PaneIcon::general();
        break;
    case SettingsPane::Appearance:
        row.title = PaneTexts::tr("Appearance");
        row.icon = {QStringLiteral("paintpalette.fill"), PaneIcon::tint(Tint::Orange)};
        break;
    case SettingsPane::Passwords:
        row.title = PaneTexts::tr("Passwords");
        row.icon = {QStringLiteral("lock.fill"), PaneIcon::tint(Tint::Blue)};
        break;
    case SettingsPane::Snippets:
        row.title = PaneTexts::tr("Snippets");
        row.icon = {QStringLiteral("chevron.left.forwardslash.chevron.right"),
                    PaneIcon::tint(Tint::Indigo)};
        break;
    case SettingsPane::Files:
        row.title = PaneTexts::tr("Files");
        row.icon = {QStringLiteral("folder.fill"), PaneIcon::tint(Tint::Teal)};
        break;
    }
    return row;
}

SettingsPane SettingsPanes::paneOf(const SidebarPane &row)
{
    return settingsPaneFrom(row.id);
}

bool SettingsPanes::available(SettingsPane)
{
    return true;
}

// General is returned without being tested itself, so it has to remain a pane that can be shown.
SettingsPane SettingsPanes::shown(SettingsPane pane)
{
    return available(pane) ? pane : SettingsPane::General;
}
