#pragma once

#include "files/BrowserServices.h"
#include "model/Host.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>
#include <vector>

class Defaults;
class FileBrowser;
class ListPair;
class LocalBrowser;
class SocketRelease;

namespace QCoro {
template <typename T> class Task;
}

// The file side of one terminal window: its identity, which names the control socket of
// every ssh connection the window makes (its terminal panes and its file browsers share one
// per server), the window's remote browsers by server, the browser of a second server shown
// in place of the local list, the local browser, the coupling of the two lists, and the
// sockets it made, whose ssh masters it ends when the window closes. Each browser's
// transfers are followed by its lists (TransferFollower). A process-wide table of every
// socket any window made lets quitting end all masters. Main thread only.
class WindowFiles : public QObject {
    Q_OBJECT
public:
    // services: what the window's composer made every browser's transfers, sync listing,
    // single files and editing in other applications with.
    WindowFiles(const Defaults &settings, BrowserServices services, QObject *parent = nullptr);
    ~WindowFiles() override;

    // Part of every control-socket path of this window.
    QUuid id() const { return m_id; }
    // The control-socket paths this window made, until close().
    QSet<QString> mine() const { return m_mine; }

    // The control socket of host in this window, recorded as this window's and entered in
    // logins() with the server's destination. None when ssh can't use any path for it (the
    // connection is then not shared).
    std::optional<QString> enter(const Host &host);

    // The window's browser for a server. The same record gives the same browser; an edited
    // record of the same server keeps its browser (which takes the new record) while the
    // connection's options, destination and files-as-root stay the same, and otherwise gets
    // a new browser, the old one being closed.
    FileBrowser *browser(const Host &host);
    // The browser of the second server: kept for the same server under the same connection
    // options, replaced (the old one closed) otherwise.
    FileBrowser *besideBrowser(const Host &host);
    FileBrowser *beside() const { return m_beside; }
    // Closes the second server's browser without waiting for it and forgets it.
    void closeBeside();
    // The window's browsers by server record.
    QList<FileBrowser *> browsers() const;

    // The local browser, made on first use in the folder under "filesDownloadFolder" as
    // stored or registered ("~" is the home folder), or in the home folder when there is no
    // text under it; a folder that is missing gives way (see LocalBrowser).
    LocalBrowser &local();
    ListPair &pair() { return *m_pair; }

    // Closes the window's file side: closes every browser (the second server's first; one that
    // an editor still holds once its last hold went, see BrowserHolds), then, once each has
    // finished closing, tells every socket the window made to exit. Returns at once. The
    // local browser and the list pair stay.
    void close();

    // Every socket of every window whose master has not been told to exit, with the
    // destination it serves.
    static QHash<QString, QString> logins();
    // Tells the master at socket to exit (ssh -O exit), once: the entry leaves logins(). A
    // socket not in logins() is left alone. Not awaited.
    static void end(const QString &socket);
    // end() for every socket in logins(): at quit.
    static void endAll();

Q_SIGNALS:
    // close() has ended the window's sockets, after every browser finished closing.
    void ended();

private:
    FileBrowser *made(const Host &host);
    // Closes a browser that leaves the window, without waiting for it. When replacing makes
    // a browser with other connection options on the same socket, that one connects only
    // once this one closed and the master there stopped listening.
    void retire(FileBrowser *browser, const Host &replacement);
    static QCoro::Task<void> closed(QPointer<FileBrowser> browser);
    static QCoro::Task<void> endAfter(std::vector<QCoro::Task<void>> closing, QStringList sockets,
                                      QPointer<WindowFiles> window);
    // The socket a browser for host gets in this window: an empty path when there is none,
    // which its connection refuses with the reason.
    QString socketFor(const Host &host) const;

    const Defaults &m_settings;
    const BrowserServices m_services;
    QHash<Host, FileBrowser *> m_browsers;
    QUuid m_id = QUuid::createUuid();
    QSet<QString> m_mine;
    std::unique_ptr<ListPair> m_pair;
    std::unique_ptr<LocalBrowser> m_local;
    FileBrowser *m_beside = nullptr;
    // The release still going on of a socket whose browser was replaced.
    QHash<QString, std::shared_ptr<SocketRelease>> m_releases;
};
