#pragma once

#include "remote/SFTPBatch.h"
#include "transfers/Transfer.h"

class DownloadSteps;

// A server item dragged out of the browser, fetched straight to a free name in a local folder
// without staging; what is below a folder is checked as it runs, and again once it arrived,
// before it is handed over: a refused name fails it. It can't be resumed and is not kept
// across a quit: whoever dragged it waits for its end.
class DragDelivery : public Transfer {
public:
    // path: the server item; name: the local name; target: where it arrives; get: its batch.
    DragDelivery(DownloadSteps &steps, QString path, QString name, QString target, SFTPBatch get);
    ~DragDelivery() override;

    QCoro::Task<SFTPBatch> planned() override;
    bool needsPlacing() const override;
    QCoro::Task<void> place() override;

private:
    // The queue's downloads own them: they outlive the entry.
    DownloadSteps &m_steps;
    const QString m_path;
    const QString m_target;
    const SFTPBatch m_get;
};
