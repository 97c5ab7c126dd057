/*
 * Builds the menu for one server and turns each choice into a signal. Connecting and opening files
 * emit openRequested with a Session filled in by the two helpers at the end; editing, duplicating
 * and deleting pass on no host, so the receiver must know which server the menu was for.
 */
#include "app/ui/ServerMenu.h"

#include "app/ServerList.h"
#include "kit/ui/SymbolMenu.h"

ServerMenu::ServerMenu(const Host &host, const QList<Favorite> &favorites, QWidget *parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("serverMenu"));
    m_connect = addAction(tr("Connect"));
    // The host is captured by value, so the action still works after the constructor's reference
    // is gone.
    connect(m_connect, &QAction::triggered, this,
            [this, host] { Q_EMIT openRequested(connecting(host)); });

    // Two favorites give a submenu of Home Folder, a separator and two items; none gives a single
    // plain action.
    if (favorites.isEmpty()) {
        m_files = addAction(tr("Open Files"));
        connect(m_files, &QAction::triggered, this,
                [this, host] { Q_EMIT openRequested(openingFiles(host, std::nullopt)); });
    } else {
        QMenu *files = addMenu(tr("Open Files"));
        // Keeps m_files pointing at this menu's "Open Files" entry in both cases.
        m_files = files->menuAction();
        QAction *home = files->addAction(tr("Home Folder"));
        connect(home, &QAction::triggered, this,
                [this, host] { Q_EMIT openRequested(openingFiles(host, std::nullopt)); });
        files->addSeparator();
        for (const Favorite &favorite : favorites) {
            // The name as the user gave it: one line, "&" shown as itself.
            QAction *item =
                files->addAction(SymbolMenu::literal(ServerList::plainLine(favorite.name)));
            connect(item, &QAction::triggered, this,
                    [this, host, favorite] { Q_EMIT openRequested(openingFiles(host, favorite)); });
        }
    }

    m_edit = addAction(tr("Edit…"));
    connect(m_edit, &QAction::triggered, this, &ServerMenu::editRequested);
    m_duplicate = addAction(tr("Duplicate"));
    connect(m_duplicate, &QAction::triggered, this, &ServerMenu::duplicateRequested);
    addSeparator();
    m_delete = addAction(tr("Delete"));
    connect(m_delete, &QAction::triggered, this, &ServerMenu::deleteRequested);
}

Session ServerMenu::connecting(const Host &host)
{
    Session session;
    session.host = host;
    return session;
}

Session ServerMenu::openingFiles(const Host &host, const std::optional<Favorite> &favorite)
{
    Session session;
    session.host = host;
    session.view = QStringLiteral("files");
    // Without a favorite, as for Home Folder, both paths keep the defaults of Session.
    if (favorite) {
        session.path = favorite->path;
        session.localPath = favorite->local;
    }
    return session;
}
