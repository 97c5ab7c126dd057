/*
 * Turns a stored folder into an absolute directory that exists, climbing from parent to parent and
 * falling back to the home folder.
 */
#include "settings/FolderStart.h"

#include "platform/TildePath.h"

#include <QDir>
#include <QFileInfo>

QString folderStart(const QString &stored)
{
    const QString expanded = TildePath::expand(stored);
    if (expanded.isEmpty() || QDir::isRelativePath(expanded))
        return QDir::homePath();
    QString folder = QDir::cleanPath(expanded);
    while (!QFileInfo(folder).isDir()) {
        const QString above = QFileInfo(folder).path();
        // The root is its own parent; without this test the climb would never end.
        if (above == folder)
            return QDir::homePath();
        folder = above;
    }
    return folder;
}
