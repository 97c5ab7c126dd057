#pragma once

#include "transfers/Transfer.h"

class Downloads;

// A server item dragged out of the browser, fetched straight to a free name in a local folder
// without staging; what is below a folder is checked as it runs, and a refused name fails it.
// It can't be resumed and is not kept across a quit: whoever dragged it waits for its end.
class DragDelivery : public Transfer {
public:
    // path: the server item; name: the local name; lines: its get.
    DragDelivery(Downloads &downloads, QString path, QString name, QStringList lines);
    ~DragDelivery() override;

    QCoro::Task<QStringList> planned() override;

private:
    // A child of the queue that owns the entry: it outlives it.
    Downloads &m_downloads;
    const QString m_path;
    const QStringList m_lines;
};
