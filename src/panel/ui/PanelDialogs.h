#pragma once

#include "panel/ui/PanelViews.h"
#include "sync/SyncRequest.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <functional>

class PanelRequests;
class PermissionsSheet;
class QDialog;
class QMessageBox;
class QWidget;

// The dialogs of a file panel, window-modal over its window, each shown while its request is
// held (PanelRequests, and the panel's synchronize request) and dropping the request when it
// closes, by whichever button. A newer request of a kind closes a pending dialog of that kind
// and shows its own; the closed one changes nothing. Opened with open(): nothing waits in a
// nested event loop. Names from outside show as plain text. Main thread only.
class PanelDialogs : public QObject {
    Q_OBJECT
public:
    // The synchronize sheet is opened as views says; without it, nothing asks for it.
    PanelDialogs(PanelRequests &requests, PanelViews views, QWidget *panel);
    ~PanelDialogs() override;

    // The dialogs shown now; none while their requests are not held.
    QDialog *namingDialog() const { return m_naming; }
    QDialog *favoriteDialog() const { return m_favorite; }
    QMessageBox *deleteBox() const;
    PermissionsSheet *permissionsSheet() const;
    QDialog *syncSheet() const { return m_sync; }

private:
    void showNaming();
    void showFavorite();
    void showDelete();
    void showPermissions();
    void showSync();
    // Closes a replaced dialog without letting its end touch the newer request.
    void dismiss(QPointer<QDialog> &dialog);
    // Takes a dialog in: window-modal, deleted when closed, and opened.
    void open(QDialog *dialog);

    PanelRequests &m_requests;
    const PanelViews m_views;
    QWidget *m_panel;
    QPointer<QDialog> m_naming;
    QPointer<QDialog> m_favorite;
    QPointer<QDialog> m_delete;
    QPointer<QDialog> m_permissions;
    QPointer<QDialog> m_sync;
};
