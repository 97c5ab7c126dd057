#pragma once

#include <functional>

class FileBrowser;
class FileEditing;
class FileEdits;
class FileSync;
class FileTransfers;

// The services of a server browser's server that the libraries above this one carry out: its
// uploads and downloads, its sync listing, its single files for the editors and its editing in
// other applications. The layer that composes a window, which lies above those libraries,
// says once how each is made and hands this to the window's file side, which hands it to
// every browser it makes; what works over a browser (the panel, the synchronize sheet, the
// editor) gets the service here and calls it. Each maker makes a browser's service on first
// use (a child of the browser) and finds it again after. Without a maker there is no such
// service, and what needs it refuses.
class BrowserServices {
public:
    using TransfersMaker = std::function<FileTransfers &(FileBrowser &)>;
    using SyncMaker = std::function<FileSync &(FileBrowser &)>;
    using EditingMaker = std::function<FileEditing &(FileBrowser &)>;
    using EditsMaker = std::function<FileEdits &(FileBrowser &)>;

    // No service at all.
    BrowserServices() = default;

    // The same services, with these made by make.
    BrowserServices withTransfers(TransfersMaker make) const;
    BrowserServices withSync(SyncMaker make) const;
    BrowserServices withEditing(EditingMaker make) const;
    BrowserServices withEdits(EditsMaker make) const;

    // The browser's service, or none when there is no maker for it.
    FileTransfers *transfers(FileBrowser &browser) const;
    FileSync *sync(FileBrowser &browser) const;
    FileEditing *editing(FileBrowser &browser) const;
    FileEdits *edits(FileBrowser &browser) const;
    // Server files can be edited in other applications.
    bool canEdit() const { return bool(m_edits); }

private:
    TransfersMaker m_transfers;
    SyncMaker m_sync;
    EditingMaker m_editing;
    EditsMaker m_edits;
};
