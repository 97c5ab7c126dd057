#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class Defaults;
class FileBrowser;
class FocusedLists;
class ListPair;
class LocalBrowser;

// One file panel's side of browsing its two lists together: which list stands beside the
// server list (the local list while it is shown, else a second server's), switching the
// coupling, passing each list's folder changes on to the other through the window's pair, and
// what the panel offers the menu bar. A second server beside the first has a panel of its own
// whose beside list is the first server's, so each direction is passed on by one panel. Main
// thread only.
class PanelCoupling : public QObject {
    Q_OBJECT
public:
    struct Lists {
        FileBrowser *browser = nullptr;
        LocalBrowser *local = nullptr;
        ListPair *pair = nullptr;
        // The panel may show the local list at all ("filesLocal" decides whether it does).
        bool showLocal = false;
        FileBrowser *beside = nullptr;
    };

    PanelCoupling(Lists lists, const Defaults &settings, QObject *parent = nullptr);
    ~PanelCoupling() override;

    // The local list is shown: the panel may show it and "filesLocal" is not "off" (nor a
    // text naming no place).
    bool localShown() const;
    // The list beside the server list: the local list while it is shown, else the second
    // server's list, else none. Lists are known by their object's identity.
    const void *besideList() const;
    // That list's folder as the user asked for it; empty without one.
    QString besidePath() const;
    // The server list and the list beside browse together.
    bool together() const;
    // The server list and the list beside both show a folder: only then can they be coupled.
    bool bothShowFolders() const;
    // Couples the two lists at their folders, or ends the coupling. Does nothing without a
    // list beside, or while either list shows no folder yet.
    void toggleTogether();
    // What the menu bar is offered while this panel's window is active; none without a list
    // beside. Kept current.
    FocusedLists *focusedLists() const;

    // The server list's folder changed: the other list follows while they browse together.
    void serverMoved();
    // The local list's folder changed: the server list follows while they browse together.
    void localMoved();

    // The text the list that cannot follow shows.
    static QString missingText(const QString &folder);

Q_SIGNALS:
    // focusedLists() came or went (the local list was shown or hidden), or its together
    // changed.
    void focusedListsChanged();

private:
    void offer();

    QPointer<FileBrowser> m_browser;
    QPointer<LocalBrowser> m_local;
    QPointer<ListPair> m_pair;
    bool m_showLocal;
    QPointer<FileBrowser> m_beside;
    const Defaults &m_settings;
    FocusedLists *m_focused;
    bool m_offered = false;
};
