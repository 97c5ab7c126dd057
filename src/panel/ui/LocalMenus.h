#pragma once

#include "panel/LocalActions.h"

#include <QList>
#include <QObject>
#include <QSet>

class Defaults;
class FilePanelState;
class FileTable;
class PanelRequests;
class QMenu;

// The local list's table wired to its actions: the row menu and the empty-space menu, the
// primary action, Delete (to the trash), Copy and Paste through the clipboard, the Refresh
// and Rename keys, Quick Look from the menu, rows dragged out as files; and the More menu of
// the local list's header. Main thread only.
class LocalMenus : public QObject {
    Q_OBJECT
public:
    // Lives as the table's child.
    LocalMenus(LocalActions &actions, FilePanelState &state, PanelRequests &requests,
               Defaults &settings, FileTable *table);

    // Adds entries to menu, each running its command for ids; titles show literally.
    void fill(QMenu *menu, const QList<LocalActions::Entry> &entries, const QSet<QString> &ids);
    // The More menu as it would open now.
    void fillMore(QMenu *menu);
    // Carries out a command, the clipboard's included.
    void perform(LocalActions::Command command, const QSet<QString> &ids);

Q_SIGNALS:
    // A server was chosen to show in the local list's place.
    void showServerInstead(const Host &server);

private:
    LocalActions &m_actions;
    FilePanelState &m_state;
    PanelRequests &m_requests;
    Defaults &m_settings;
};
