/*
 * Holds optional makers of panel views and calls them on request. Each with... method changes a
 * copy and returns it, so calls can be chained and the set they start from stays as it was. Where
 * a maker is not set, the caller gets null pointers instead of a view.
 */
#include "panel/ui/PanelViews.h"

#include "platform/MainThread.h"

#include <utility>

PanelViews PanelViews::withTransfers(TransfersMaker make) const
{
    PanelViews made = *this;
    made.m_transfers = std::move(make);
    return made;
}

PanelViews PanelViews::withSyncSheet(SyncSheetOpener open) const
{
    PanelViews made = *this;
    made.m_syncSheet = std::move(open);
    return made;
}

PanelViews PanelViews::withEditor(ServerActions::EditorOpener open) const
{
    PanelViews made = *this;
    made.m_editor = std::move(open);
    return made;
}

PanelViews::Transfers PanelViews::transfers(FileBrowser &browser, Defaults &settings,
                                            QWidget *column) const
{
    QM_ASSERT_MAIN_THREAD();
    return m_transfers ? m_transfers(browser, settings, column) : Transfers{};
}

QDialog *PanelViews::syncSheet(PanelRequests &requests, const SyncRequest &request,
                               QWidget *parent) const
{
    QM_ASSERT_MAIN_THREAD();
    return m_syncSheet ? m_syncSheet(requests, request, parent) : nullptr;
}
