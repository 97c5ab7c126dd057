#pragma once

#include "model/Favorite.h"
#include "platform/AwaitGuard.h"

#include <QList>
#include <QObject>
#include <optional>

class FilePanelState;
class HostStore;
class PanelRequests;

// The favourite folders of a panel's server: which there are, whether the shown folder is one,
// which would change nothing if chosen, and choosing, adding and removing them. A favourite
// with a local folder opens it in the local list too; while the two lists browse together
// they are released for the move and coupled again at the new folders when both sides opened.
// Main thread only.
class PanelFavorites : public QObject {
    Q_OBJECT
public:
    // store may be none: there are then no favourites.
    PanelFavorites(FilePanelState &panel, PanelRequests &requests, HostStore *store,
                   QObject *parent = nullptr);
    ~PanelFavorites() override;

    QList<Favorite> favorites() const;
    // The server list's folder is a favourite (never while it shows no folder).
    bool isFavorite() const;
    // Choosing it would change nothing: both its folders are shown already.
    bool isShown(const Favorite &favorite) const;
    // The same, given the folder the server list shows (empty: none) and the local list's
    // folder (none without a local list): the server path is the same, and the favourite has no
    // local folder or its local folder ("~" expanded, cleaned) is the one shown.
    static bool changesNothing(const Favorite &favorite, const QString &serverPath,
                               const std::optional<QString> &localFolder);
    void open(const Favorite &favorite);
    // Asks for the name of the shown folder as a new favourite.
    void requestAdd();
    void removeCurrent();

    static QString bothSidesText();

private:
    QCoro::Task<void> opened(Favorite favorite);

    FilePanelState &m_panel;
    PanelRequests &m_requests;
    HostStore *m_store;
    // Last: goes first.
    AwaitGuard m_guard;
};
