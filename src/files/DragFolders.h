#pragma once

#include <QString>
#include <QStringList>

// The drag folders a browser made for the items dragged out of its list, one item each. A
// delivered item's folder stays until the drop is done with it (TemporaryFolders removes it
// then, and all at quit); one whose item could not be delivered goes at once; the browser
// removes what is left when it closes. Main thread only.
class DragFolders {
public:
    const QStringList &paths() const { return m_paths; }
    // A folder made for an item about to be delivered into it.
    void add(const QString &folder);
    // The item could not be delivered into folder: removes the folder and what is in it.
    void drop(const QString &folder);
    // Removes every folder made here.
    void removeAll();

private:
    QStringList m_paths;
};
