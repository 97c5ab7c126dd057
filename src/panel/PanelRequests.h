#pragma once

#include "platform/AwaitGuard.h"
#include "remote/RemoteFile.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

class Defaults;
class FilePanelState;
class HostStore;
struct Host;

// What a file panel asks the user before it acts, and what the answers do: a name for a new
// folder or file or for a rename on either list, a name and a local folder for a new
// favourite, the confirmation of a delete on the server, and new permissions. Each kind holds
// at most one pending request, which a newer one replaces; the panel's dialogs show a request
// while it is held and drop it when they close. The work itself is the browsers': they check
// names and report every failure on their list's problem line. Main thread only.
class PanelRequests : public QObject {
    Q_OBJECT
public:
    // A new folder or file, or a rename, on one list.
    struct Naming {
        QUuid id;
        // The server list, else the local list.
        bool server = false;
        // The row to rename; none for a new item.
        std::optional<RemoteFile> file;
        // For a new item, a folder rather than an empty file.
        bool folder = true;
        friend bool operator==(const Naming &, const Naming &) = default;
    };
    // New permissions for rows of one list (never none).
    struct PermissionsRequest {
        QUuid id;
        bool server = false;
        QList<RemoteFile> items;
        friend bool operator==(const PermissionsRequest &, const PermissionsRequest &) = default;
    };

    // Favourites go to store; with none they do nothing. The panel outlives its requests
    // (they are its children): work that ends later reports to the panel.
    PanelRequests(FilePanelState &panel, Defaults &settings, HostStore *store,
                  QObject *parent = nullptr);
    ~PanelRequests() override;

    FilePanelState &panel() const { return m_panel; }
    // The settings the panel's sheets read and write.
    Defaults &settings() const { return m_settings; }

    // The pending naming and the text of its name field. Openers set the name first.
    const std::optional<Naming> &naming() const { return m_naming; }
    void setNaming(const std::optional<Naming> &naming);
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    // The server folder of a pending new favourite, and the name proposed for it.
    const std::optional<QString> &newFavorite() const { return m_newFavorite; }
    void setNewFavorite(const std::optional<QString> &folder);
    QString favoriteName() const { return m_favoriteName; }
    void setFavoriteName(const QString &name) { m_favoriteName = name; }

    // Server rows whose delete waits for a confirmation; empty when none does.
    const QList<RemoteFile> &deleting() const { return m_deleting; }
    void setDeleting(const QList<RemoteFile> &rows);

    const std::optional<PermissionsRequest> &permissionsFor() const { return m_permissionsFor; }
    void setPermissionsFor(const std::optional<PermissionsRequest> &request);

    // Carries out naming with the current name, on its list; a rename of a row that a
    // subfolder search found searches that list again once done. The naming is no longer
    // pending.
    void commitName(const Naming &naming);
    // Deletes the rows held now on the server, then searches the server list again when it
    // shows search results. Nothing is pending any more.
    void confirmDelete();
    // Deletes rows on the server at once, without asking, then searches again as
    // confirmDelete() does.
    void deleteNow(const QList<RemoteFile> &rows);
    // Stores the pending favourite under the proposed name, with the local list's folder
    // (even while that list is hidden) or with none. Nothing is pending any more.
    void addFavorite(bool withLocal);
    // Hands the change to the request's list. The request is no longer pending.
    void applyPermissions(const PermissionsRequest &request, std::optional<int> mode,
                          std::optional<QString> owner, std::optional<QString> group, bool inside);
    // Starting a synchronisation: the transfers drawer opens before run starts its transfers.
    void startSync(const std::function<void()> &run);

    // The local list's folder, which a new favourite may take; empty without a local list.
    QString localFolder() const;

    // The mode the permissions sheet starts at: the first row's, else 0644.
    static int startingMode(const PermissionsRequest &request);

    // The texts of the dialogs.
    static QString namingTitle(const Naming &naming);
    // Whom the naming concerns: the panel's server (by name, else address) or the local
    // computer.
    QString namingMessage(const Naming &naming) const;
    // The title of the button that carries the naming out.
    static QString namingAction(const Naming &naming);
    // How many characters at the start of name the naming field selects when it opens: for a
    // file being renamed, the part before its last dot, so that typing keeps the extension;
    // the whole name for a folder (or a link to one), a new item, a name without a dot and a
    // name that begins with one (".bashrc").
    static qsizetype namingSelection(const Naming &naming, const QString &name);
    // A server's name, or its address when it has none.
    static QString serverTitle(const Host &host);
    static QString favoriteTitle();
    // The folder and, below it, the local folder with the home folder as "~".
    static QString favoriteMessage(const QString &folder, const QString &localFolder);
    static QString deleteTitle(const QList<RemoteFile> &rows);
    // What deleting the rows means: a folder goes with what it holds; said only when a folder
    // is among them.
    static QString deleteMessage(const QList<RemoteFile> &rows);

Q_SIGNALS:
    void namingChanged();
    void newFavoriteChanged();
    void deletingChanged();
    void permissionsForChanged();

private:
    QCoro::Task<void> named(Naming naming, QString name);
    QCoro::Task<void> deleted(QList<RemoteFile> rows);
    QCoro::Task<void> permissionsApplied(PermissionsRequest request, std::optional<int> mode,
                                         std::optional<QString> owner, std::optional<QString> group,
                                         bool inside);

    FilePanelState &m_panel;
    Defaults &m_settings;
    QPointer<HostStore> m_store;
    std::optional<Naming> m_naming;
    QString m_name;
    std::optional<QString> m_newFavorite;
    QString m_favoriteName;
    QList<RemoteFile> m_deleting;
    std::optional<PermissionsRequest> m_permissionsFor;
    // Last: goes first.
    AwaitGuard m_guard;
};
