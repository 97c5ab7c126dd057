#pragma once

#include "model/Favorite.h"
#include "model/Host.h"
#include "model/Session.h"

#include <QMenu>

// The menu of a server row: Connect, Open Files (a submenu with the home folder and the
// server's favourite folders when it has any), Edit…, Duplicate and Delete. Favourite names
// are shown as they are, on one line. The menu only asks; the list carries it out.
class ServerMenu : public QMenu {
    Q_OBJECT
public:
    ServerMenu(const Host &host, const QList<Favorite> &favorites, QWidget *parent = nullptr);

    // A new terminal window on the server: plain, or its files (at a favourite's folders).
    static Session connecting(const Host &host);
    static Session openingFiles(const Host &host, const std::optional<Favorite> &favorite);

    QAction *connectItem() const { return m_connect; }
    // The plain item, or the submenu's own item.
    QAction *filesItem() const { return m_files; }
    QAction *editItem() const { return m_edit; }
    QAction *duplicateItem() const { return m_duplicate; }
    QAction *deleteItem() const { return m_delete; }

Q_SIGNALS:
    void openRequested(const Session &session);
    void editRequested();
    void duplicateRequested();
    void deleteRequested();

private:
    QAction *m_connect;
    QAction *m_files;
    QAction *m_edit;
    QAction *m_duplicate;
    QAction *m_delete;
};
