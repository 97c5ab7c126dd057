#pragma once

#include "transfers/Transfer.h"

class DownloadSteps;

// A server item dragged out of the browser, fetched straight to a free name in a local folder
// without staging; what is below a folder is checked as it runs, and again once it arrived,
// before it is handed over: a refused name fails it. It can't be resumed and is not kept
// across a quit: whoever dragged it waits for its end.
class DragDelivery : public Transfer {
public:
    // path: the server item; name: the local name; target: where it arrives; lines: its get.
    DragDelivery(DownloadSteps &steps, QString path, QString name, QString target,
                 QStringList lines);
    ~DragDelivery() override;

    QCoro::Task<QStringList> planned() override;
    bool needsPlacing() const override;
    QCoro::Task<void> place() override;

private:
    // The queue's downloads own them: they outlive the entry.
    DownloadSteps &m_steps;
    const QString m_path;
    const QString m_target;
    const QStringList m_lines;
};
