#include "files/LocalBrowser.h"

LocalBrowser::LocalBrowser(const QString &folder, QObject *parent)
    : QObject(parent), m_folder(folder)
{
}

void LocalBrowser::setFolder(const QString &folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    Q_EMIT folderChanged();
}
