/*
 * Hands out the current folder state as one listing and merges four change signals into
 * listingChanged.
 */
#include "files/FileBrowser.h"

// The browser as the source of its server list.

FileListing FileBrowser::listing() const
{
    return FileListing{m_path, m_files, m_children, m_opened};
}

void FileBrowser::setExpanded(const RemoteFile &folder, bool expanded)
{
    // Toggling flips the state, so a folder already as asked is left alone.
    if (m_opened.contains(folder.id()) != expanded)
        toggle(folder);
}

void FileBrowser::announceListing()
{
    for (auto signal : {&FileBrowser::pathChanged, &FileBrowser::filesChanged,
                        &FileBrowser::openedChanged, &FileBrowser::childrenChanged})
        connect(this, signal, this, &FileSource::listingChanged);
}
