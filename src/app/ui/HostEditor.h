#pragma once

#include "model/Favorite.h"
#include "model/Host.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class Defaults;
class HostStore;
class PasswordList;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QToolButton;
class SettingsSection;

// The sheet in which a server is created or edited. It edits a private copy of the server
// and of its favourite folders: nothing is stored while the user types. "Save" hands the
// cleaned copy to whoever listens to saved() and then writes the edited favourites to the
// store; "Cancel" throws everything away. Window-modal over its parent; it deletes itself
// when closed. It stays whole on its screen as rows come and go: where it would be higher than
// the screen, its sections scroll above the buttons. The store and the settings must outlive
// it. Main thread only.
class HostEditor : public QDialog {
    Q_OBJECT
public:
    HostEditor(const Host &host, const QStringList &groups, HostStore &store,
               const Defaults &settings, QWidget *parent = nullptr);
    ~HostEditor() override;

    // Opens the editor of host over parent, offering the groups of the stored servers, and
    // stores what is saved in store. When an editor of that server is open already (over
    // this or another window) it is brought forward and returned instead, and *opened is
    // false: two editors of one server would each save their whole copy, the later one
    // silently undoing the earlier one's changes and bringing back removed favourites.
    static HostEditor *present(const Host &host, HostStore &store, const Defaults &settings,
                               QWidget *parent, bool *opened = nullptr);

    // The copy as it stands.
    const Host &host() const { return m_host; }
    const QList<Favorite> &favorites() const { return m_favorites; }
    bool favoritesLoaded() const { return m_favoritesLoaded; }

    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    PasswordList *passwordList() const { return m_passwords; }
    // The favourites' entries in their shown order (reordered by dragging).
    QListWidget *favoritesList() const { return m_favoriteList; }
    SettingsSection *favoritesSection() const { return m_favoritesSection; }
    QToolButton *groupMenuButton() const { return m_groupMenu; }

    // The chosen key file becomes the key path, absolute; nothing on cancel.
    void pickKey();
    // The chosen folder becomes the favourite's local folder, "~" for the home folder.
    void pickFolder(const QUuid &favorite);
    // Stores the copy as "Save" does, when it may be saved.
    void save();

Q_SIGNALS:
    // The cleaned server, before the favourites are written.
    void saved(const Host &host);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildConnection(SettingsSection *section);
    void buildIdentification(SettingsSection *section, const QStringList &groups,
                             const Defaults &settings);
    void rebuildFavorites();
    QWidget *makeFavorite(const Favorite &favorite);
    Favorite *favorite(const QUuid &id);
    void removeFavorite(const QUuid &id);
    void readFavoriteOrder();
    // After every change of the copy: the agent socket row, the hint and Save.
    void changed();
    // As high as the sections want, at most as high as the screen has room for.
    void fitHeight();

    Host m_host;
    HostStore &m_store;
    QList<Favorite> m_favorites;
    bool m_favoritesLoaded = false;

    QComboBox *m_agent = nullptr;
    QWidget *m_agentPathRow = nullptr;
    QLabel *m_hint = nullptr;
    QLineEdit *m_keyPath = nullptr;
    QToolButton *m_groupMenu = nullptr;
    QLineEdit *m_group = nullptr;
    PasswordList *m_passwords = nullptr;
    SettingsSection *m_favoritesSection = nullptr;
    QListWidget *m_favoriteList = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
    QWidget *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_buttons = nullptr;
};
