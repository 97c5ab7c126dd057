#pragma once

#include "transfers/QueuedTransfer.h"

#include <QList>
#include <QObject>
#include <functional>

// What one transfer list keeps across a quit, as the store of saved transfers reads it: the
// records of its unfinished entries, and a signal when they may have changed. Every live one
// is listed, oldest first, so that the store finds the lists made before it and reads them
// all at each rewrite. Main thread only.
class KeptRecords : public QObject {
    Q_OBJECT
public:
    using Records = std::function<QList<QueuedTransfer>()>;

    // records answers what the list keeps now.
    explicit KeptRecords(Records records, QObject *parent = nullptr);
    ~KeptRecords() override;

    // Every live one, oldest first.
    static QList<KeptRecords *> all();

    QList<QueuedTransfer> records() const;

Q_SIGNALS:
    // What records() answers may have changed.
    void changed();

private:
    const Records m_records;
};
