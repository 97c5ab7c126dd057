#pragma once

#include "transfers/QueuedTransfer.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QUuid>
#include <optional>
#include <utility>

class Defaults;
class QTimer;
class KeptRecords;

// Keeps "filesQueue" in step with the unfinished transfers, so that a crash loses none: the
// store is rewritten whenever a transfer that keeps a record is added, starts its batch or
// leaves the unfinished states. It then holds the stored records not yet back in a transfer
// list (never taken, or taken by a restore still under way), followed by the records of every
// live browser's unfinished entries. At quit it is written one last time and never again.
//
// A rewrite waits for the end of the turn of the event loop and comes at most once a
// MinimumSpacingMs: a long queue of small files starts many batches a second, and each
// rewrite writes the whole settings file.
//
// One per application, made before the first browser connects. Main thread only.
class SavedTransfers : public QObject {
    Q_OBJECT
public:
    static constexpr int MinimumSpacingMs = 1000;

    explicit SavedTransfers(Defaults &settings, int spacingMs = MinimumSpacingMs,
                            QObject *parent = nullptr);
    ~SavedTransfers() override;

    // The application's keeper, or none.
    static SavedTransfers *instance();

    // The stored records of host, in stored order, for its browser to restore; they stay in
    // the store until restored(host). Cleared records are not among them.
    QList<QueuedTransfer> take(const QUuid &host);
    // One record that take() gave is back in its transfer list, which keeps it from now on.
    void restored(const QUuid &host, const QueuedTransfer &record);
    // A record that take() gave could not go back into its transfer list yet (its server
    // folder can't be read): it is stored again, behind the others, for the next connection.
    void putBack(const QUuid &host, const QueuedTransfer &taken, const QueuedTransfer &record);
    // The restore of host's records has ended: those it did not put back are dropped.
    void restored(const QUuid &host);

    // A cleared record (QueuedTransfer::cleared): the temporary of an upload cleared while
    // its connection was down, kept until a connection removes it (TemporaryRemovals).
    void leave(const QueuedTransfer &record);
    // The cleared records of host, in stored order; each stays until forget().
    QList<QueuedTransfer> cleared(const QUuid &host);
    void forget(const QueuedTransfer &record);

    // Rewrites the store now, unless saveForQuit() came first.
    void write();
    // Writes the store one last time; from then on nothing rewrites it. The staging folders
    // that a saved download goes on from leave Downloads::staging(), so that the clean-up at
    // quit keeps them. Once only: a second call does nothing.
    void saveForQuit();
    bool isFinal() const { return m_final; }

    // Rewrites the store as the unfinished transfers of kept's list change; each list's
    // records are handed here as they are made.
    void watch(KeptRecords *kept);

private:
    // Asks for a rewrite at the end of this turn, or once the spacing has passed.
    void schedule();
    QList<QueuedTransfer> &stored();
    // What the store holds now: the stored records, those a restore has not put back yet,
    // and every live browser's unfinished transfers.
    QList<QueuedTransfer> records();

    Defaults &m_settings;
    // Loaded on first use: what earlier runs left that no browser took yet.
    std::optional<QList<QueuedTransfer>> m_stored;
    // Taken by a restore that has not ended yet, by server, oldest first.
    QList<std::pair<QUuid, QList<QueuedTransfer>>> m_restoring;
    int m_spacingMs;
    QTimer *m_timer;
    QElapsedTimer m_lastWrite;
    bool m_final = false;
};
