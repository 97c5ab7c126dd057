/*
 * Holds one optional maker per service. The with...() methods build up a set step by step, each
 * returning a changed copy and leaving the original as it was, so calls can be chained. The
 * getters run the matching maker for a browser.
 */
#include "files/BrowserServices.h"

#include <utility>

BrowserServices BrowserServices::withTransfers(TransfersMaker make) const
{
    BrowserServices made = *this;
    made.m_transfers = std::move(make);
    return made;
}

BrowserServices BrowserServices::withSync(SyncMaker make) const
{
    BrowserServices made = *this;
    made.m_sync = std::move(make);
    return made;
}

BrowserServices BrowserServices::withEditing(EditingMaker make) const
{
    BrowserServices made = *this;
    made.m_editing = std::move(make);
    return made;
}

BrowserServices BrowserServices::withEdits(EditsMaker make) const
{
    BrowserServices made = *this;
    made.m_edits = std::move(make);
    return made;
}

FileTransfers *BrowserServices::transfers(FileBrowser &browser) const
{
    // An empty std::function would throw when called, so a missing maker is answered with null,
    // which callers must check.
    return m_transfers ? &m_transfers(browser) : nullptr;
}

FileSync *BrowserServices::sync(FileBrowser &browser) const
{
    return m_sync ? &m_sync(browser) : nullptr;
}

FileEditing *BrowserServices::editing(FileBrowser &browser) const
{
    return m_editing ? &m_editing(browser) : nullptr;
}

FileEdits *BrowserServices::edits(FileBrowser &browser) const
{
    return m_edits ? &m_edits(browser) : nullptr;
}
