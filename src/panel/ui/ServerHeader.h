#pragma once

#include <QWidget>

class Defaults;
class QAbstractButton;
class FilePanelState;
class PanelFavorites;
class PanelRequests;
class PathBar;
class QMenu;
class QToolButton;

// The header of a panel's server list: its path bar titled with the server (its name, else
// its address) over the folder, enabled only while the browser is ready, with "Go to the
// Terminal's Folder" before the path and, after it, the favourites menu, Refresh, Filter,
// "Browse Together" while the lists browse together, and the More menu. Up leads to the
// enclosing folder ("/" at the top); a typed path opens as the server reads it ("~" and
// relative paths below the home folder). Menus are built when they open, from the state of
// that moment. Main thread only.
class ServerHeader : public QWidget {
    Q_OBJECT
public:
    // syncSheet: the panel can open the synchronize sheet, so its "Synchronize…" may be on.
    ServerHeader(FilePanelState &state, PanelRequests &requests, PanelFavorites &favorites,
                 bool syncSheet, Defaults &settings, QWidget *parent = nullptr);

    PathBar *pathBar() const { return m_bar; }
    QToolButton *terminalButton() const { return m_terminal; }
    QToolButton *favoritesButton() const { return m_favorites; }
    QToolButton *refreshButton() const { return m_refresh; }
    QToolButton *filterButton() const { return m_filter; }
    QToolButton *togetherButton() const { return m_together; }
    QToolButton *moreButton() const { return m_more; }

    // Puts the Transfers button (made by the transfer queue) before the More menu.
    void setTransfersButton(QAbstractButton *button);
    QAbstractButton *transfersButton() const { return m_transfers; }

    // The menus as they would open now.
    void fillFavorites(QMenu *menu);
    void fillMore(QMenu *menu);

    // The enclosing folder of a server path: "/" at the top.
    static QString enclosing(const QString &path);

Q_SIGNALS:
    void uploadRequested();
    void downloadRequested();
    void showLocalAgainRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void show();
    void showFavoritesLabel();
    void open(const QString &folder);

    FilePanelState &m_state;
    PanelRequests &m_requests;
    PanelFavorites &m_favoritesOf;
    const bool m_syncSheet;
    Defaults &m_settings;
    QToolButton *m_terminal = nullptr;
    QToolButton *m_favorites = nullptr;
    QToolButton *m_refresh = nullptr;
    QToolButton *m_filter = nullptr;
    QToolButton *m_together = nullptr;
    QToolButton *m_more = nullptr;
    QAbstractButton *m_transfers = nullptr;
    PathBar *m_bar;
};
