/*
 * Supplies the callbacks through which a file panel reaches the transfer drawer, the synchronize
 * sheet and the file editor, taking the queue and the edited server from the browser it is given.
 */
#include "window/ui/WindowViews.h"

#include "editor/ui/FileEditor.h"
#include "panel/ui/SyncSheetOpener.h"
#include "transfers/ui/TransfersDrawer.h"
#include "window/WindowServices.h"

PanelViews WindowViews::forPanels()
{
    return PanelViews()
        .withTransfers([](FileBrowser &browser, Defaults &settings, QWidget *column) {
            // The transfers library can't name the panel's views: its pair is handed over.
            const TransfersDrawer::Views made =
                TransfersDrawer::views(WindowServices::queue(browser), settings, column);
            return PanelViews::Transfers{made.drawer, made.button};
        })
        .withSyncSheet(&SyncSheetOpener::open)
        .withEditor([](FileBrowser &browser, const RemoteFile &file, const QString &folder) {
            // The panel gets back the refusal from the opening, not the editor.
            return FileEditor::open(file, folder, WindowServices::editedServer(browser)).refusal;
        });
}
