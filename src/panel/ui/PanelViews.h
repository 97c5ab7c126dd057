#pragma once

#include "panel/ServerActions.h"

#include <functional>

class Defaults;
class FileBrowser;
class PanelRequests;
class QAbstractButton;
class QDialog;
class QWidget;
struct SyncRequest;

// The views of a file panel that the work it commands makes: the transfers drawer at
// the bottom of a server column with the header's Transfers button that opens it (the
// transfer queue's), the synchronize sheet (the folder sync's) and the built-in editor's
// window. The layer that composes a
// window says once how each is made and hands this to every panel it makes. A panel without
// a maker shows no such view. Main thread only.
class PanelViews {
public:
    struct Transfers {
        // The drawer, a child of the column; none without a maker.
        QWidget *drawer = nullptr;
        // The button, sharing the drawer's state; the header takes it into its row.
        QAbstractButton *button = nullptr;
    };
    // Makes the drawer and button of browser's transfers, for the server column column (its
    // height bounds the drawer's resize).
    using TransfersMaker =
        std::function<Transfers(FileBrowser &browser, Defaults &settings, QWidget *column)>;
    // Opens the synchronize sheet for request over parent and returns it (none when it can't
    // be opened); it ends the request by closing (finished) and deletes itself when closed.
    using SyncSheetOpener = std::function<QDialog *(PanelRequests &requests,
                                                    const SyncRequest &request, QWidget *parent)>;

    // No view at all.
    PanelViews() = default;

    // The same views, with these made by make.
    PanelViews withTransfers(TransfersMaker make) const;
    PanelViews withSyncSheet(SyncSheetOpener open) const;
    PanelViews withEditor(ServerActions::EditorOpener open) const;

    Transfers transfers(FileBrowser &browser, Defaults &settings, QWidget *column) const;
    // A synchronize sheet can be opened: the panels answer "Synchronize…" only then.
    bool canSync() const { return bool(m_syncSheet); }
    QDialog *syncSheet(PanelRequests &requests, const SyncRequest &request, QWidget *parent) const;
    // Opens the editor's window on a server file; none: the panel offers no built-in editor.
    const ServerActions::EditorOpener &editor() const { return m_editor; }

private:
    TransfersMaker m_transfers;
    SyncSheetOpener m_syncSheet;
    ServerActions::EditorOpener m_editor;
};
