#pragma once

class PanelRequests;
class QDialog;
class QWidget;
struct SyncRequest;

// How a file panel opens its synchronize sheet: over the panel's server browser, whose sync
// listing scans the server and whose run carries the plan out, with the transfers drawer open.
namespace SyncSheetOpener {

// The sheet for request over parent; none while the panel has no browser.
QDialog *open(PanelRequests &requests, const SyncRequest &request, QWidget *parent);

} // namespace SyncSheetOpener
