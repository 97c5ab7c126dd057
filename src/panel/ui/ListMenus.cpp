/*
 * Holds what the two lists' menus have in common: clipboard access, the settings each list reads,
 * and the entries for new items and for the view. The entries act through what they are handed,
 * either the settings, the panel's coupling or its requests, and they keep references to these,
 * which must therefore outlive the menu.
 */
#include "panel/ui/ListMenus.h"

#include "files/FileColumns.h"
#include "files/FilesSettings.h"
#include "kit/AppSettings.h"
#include "kit/SettingsRequest.h"
#include "kit/ui/SymbolMenu.h"
#include "panel/FilePanelState.h"
#include "panel/PanelCoupling.h"
#include "panel/PanelRequests.h"
#include "platform/Defaults.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QUuid>
#include <functional>

namespace {

// The translation context of this file's texts.
struct Messages {
    Q_DECLARE_TR_FUNCTIONS(ListMenus)
};

} // namespace

namespace ListMenus {

// The clipboard takes ownership of the data, hence release(). Null rows leave what was copied
// before in place.
void copy(std::unique_ptr<QMimeData> rows)
{
    if (rows)
        QGuiApplication::clipboard()->setMimeData(rows.release());
}

void copyText(const QString &text)
{
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

const QMimeData *clipboard()
{
    return QGuiApplication::clipboard()->mimeData();
}

ViewKeys serverKeys()
{
    return {&Settings::FilesHiddenServer, &Settings::FilesFoldersFirstServer,
            &Settings::FilesColumnsServer};
}

ViewKeys localKeys()
{
    return {&Settings::FilesHiddenLocal, &Settings::FilesFoldersFirstLocal,
            &Settings::FilesColumnsLocal};
}

void addNewItems(QMenu *menu, PanelRequests &requests, bool server)
{
    // Each choice gets a fresh id, so two namings in a row are told apart. The name is emptied
    // before the naming is set, so whoever reacts to the naming finds no text left from an earlier
    // one.
    auto newItem = [&requests, server](bool folder) {
        PanelRequests::Naming naming;
        naming.id = QUuid::createUuid();
        naming.server = server;
        naming.folder = folder;
        requests.setName(QString());
        requests.setNaming(naming);
    };
    menu->addAction(SymbolMenu::item(
        Messages::tr("New Folder…"), std::nullopt, {}, [newItem] { newItem(true); }, menu));
    menu->addAction(SymbolMenu::item(
        Messages::tr("New File…"), std::nullopt, {}, [newItem] { newItem(false); }, menu));
}

void addViewToggles(QMenu *menu, FilePanelState &state, Defaults &settings, ViewKeys keys)
{
    menu->addAction(
        SymbolMenu::toggle(Messages::tr("Show Hidden Files"), settings, *keys.hidden, menu));
    menu->addAction(
        SymbolMenu::toggle(Messages::tr("Folders First"), settings, *keys.foldersFirst, menu));
    menu->addAction(SymbolMenu::toggle(
        Messages::tr("Show Permissions"), FileColumns::permissions(settings.get(*keys.columns)),
        [&settings, keys](bool on) {
            // Reads the columns anew at the click instead of keeping those from when the menu was
            // filled, so a layout stored in between is not overwritten by an older one.
            FileColumns::store(settings, *keys.columns,
                               FileColumns::withPermissions(settings.get(*keys.columns), on));
        },
        menu));
    PanelCoupling &coupling = state.coupling();
    if (coupling.besideList()) {
        menu->addSeparator();
        menu->addAction(SymbolMenu::toggle(Messages::tr("Compare Folders"), settings,
                                           Settings::FilesCompare, menu));
        // The entry flips the coupling's state and ignores the value it is handed. Its check mark
        // and whether it is enabled are read once, here, so the menu has to be filled again to
        // show a later state.
        QAction *together = SymbolMenu::toggle(
            Messages::tr("Browse Together"), coupling.together(),
            [&coupling](bool) { coupling.toggleTogether(); }, menu);
        together->setEnabled(coupling.bothShowFolders());
        menu->addAction(together);
    }
    menu->addSeparator();
    QAction *fileSettings = SymbolMenu::item(
        Messages::tr("File Settings…"), std::nullopt, {},
        [&settings] { SettingsRequest::instance().open(settings, SettingsPane::Files); }, menu);
    fileSettings->setEnabled(SettingsRequest::instance().answered());
    menu->addAction(fileSettings);
}

} // namespace ListMenus
