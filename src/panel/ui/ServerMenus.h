#pragma once

#include "panel/ServerActions.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

class FileTable;
class QMenu;
class QWidget;

// The server list's table wired to its actions: the row menu and the empty-space menu, the
// primary action, Delete, Copy and Paste through the clipboard, Refresh and Rename keys, and the
// folder dialog a download asks with while "filesAskWhere" is on. Quick Look from the menu goes out
// as the table's own preview request. Main thread only.
class ServerMenus : public QObject {
    Q_OBJECT
public:
    // Lives as the table's child.
    ServerMenus(ServerActions &actions, FileTable *table);

    // Adds entries to menu, each running its command for ids; titles show literally.
    void fill(QMenu *menu, const QList<ServerActions::Entry> &entries, const QSet<QString> &ids);
    // The "Edit With" submenu of the one file row of ids: its applications, the default one
    // first, then "Other…", which lets the user choose any application.
    void fillEditors(QMenu *menu, const QSet<QString> &ids);
    // Carries out a command, the clipboard's included.
    void perform(ServerActions::Command command, const QSet<QString> &ids);
    // The clipboard commands.
    void copy(const QSet<QString> &ids);
    void copyPath(const QSet<QString> &ids);
    void paste();

    // The folder dialog of a download: folders only, prompt "Download"; none on cancel.
    static std::optional<QString> chooseFolder(QWidget *parent, const QString &start);

private:
    ServerActions &m_actions;
    FileTable *m_table;
};
