/*
 * Keeps the transfer records in the settings current, each save joining three sources: stored
 * records, those taken but still being restored, and those of the living KeptRecords. take() moves
 * a host's records from the first source to the second, which they leave through restored() or
 * putBack(). Changes call schedule(), whose timer spaces the writes, until saveForQuit() saves one
 * last time and ends them.
 */
#include "transfers/SavedTransfers.h"

#include "platform/Defaults.h"
#include "platform/MainThread.h"
#include "transfers/DownloadStaging.h"
#include "transfers/KeptRecords.h"

#include <QTimer>

namespace {

// Returns a reference to the pointer, so that the constructor and destructor can set what
// instance() hands out.
SavedTransfers *&current()
{
    static SavedTransfers *keeper = nullptr;
    return keeper;
}

} // namespace

SavedTransfers::SavedTransfers(Defaults &settings, int spacingMs, QObject *parent)
    : QObject(parent), m_settings(settings), m_spacingMs(spacingMs), m_timer(new QTimer(this))
{
    QM_ASSERT_MAIN_THREAD();
    Q_ASSERT(!current());
    current() = this;
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SavedTransfers::write);
    // Covers the lists that exist by now; a later one is followed only once watch() is called for
    // it.
    for (KeptRecords *kept : KeptRecords::all())
        watch(kept);
}

SavedTransfers::~SavedTransfers()
{
    if (current() == this)
        current() = nullptr;
}

SavedTransfers *SavedTransfers::instance()
{
    QM_ASSERT_MAIN_THREAD();
    return current();
}

void SavedTransfers::watch(KeptRecords *kept)
{
    connect(kept, &KeptRecords::changed, this, &SavedTransfers::schedule);
}

QList<QueuedTransfer> &SavedTransfers::stored()
{
    // Loaded at first use and then kept: later changes are made to this copy and reach the
    // settings with the next save.
    if (!m_stored)
        m_stored = QueuedTransfer::load(m_settings);
    return *m_stored;
}

QList<QueuedTransfer> SavedTransfers::take(const QUuid &host)
{
    QM_ASSERT_MAIN_THREAD();
    QList<QueuedTransfer> theirs;
    QList<QueuedTransfer> &records = stored();
    // The index advances only past a record that stays, since takeAt() moves the next one into the
    // same place. Cleared records stay for cleared() to find.
    for (qsizetype at = 0; at < records.size();) {
        if (records.at(at).host == host && !records.at(at).cleared)
            theirs.append(records.takeAt(at));
        else
            ++at;
    }
    // Still part of records() from here, so a save in the middle of restoring doesn't lose them.
    // The whole set is unchanged, so no write is scheduled.
    if (!theirs.isEmpty())
        m_restoring.append({host, theirs});
    return theirs;
}

void SavedTransfers::restored(const QUuid &host, const QueuedTransfer &record)
{
    QM_ASSERT_MAIN_THREAD();
    for (auto &[taker, taken] : m_restoring) {
        // Removes one equal record per call; a second equal one stays in the saves until it is
        // reported too.
        if (taker == host && taken.removeOne(record)) {
            schedule();
            return;
        }
    }
}

// The record stored may differ from the one taken. Nothing is added unless taken was still being
// restored, so a repeated call can't store it twice.
void SavedTransfers::putBack(const QUuid &host, const QueuedTransfer &taken,
                             const QueuedTransfer &record)
{
    QM_ASSERT_MAIN_THREAD();
    for (auto &[taker, records] : m_restoring) {
        if (taker == host && records.removeOne(taken)) {
            stored().append(record);
            schedule();
            return;
        }
    }
}

// Ends the restoring for this host: whatever is left of its taken records drops out of later
// saves.
void SavedTransfers::restored(const QUuid &host)
{
    QM_ASSERT_MAIN_THREAD();
    const qsizetype before = m_restoring.size();
    m_restoring.removeIf([&host](const auto &taken) { return taken.first == host; });
    if (m_restoring.size() != before)
        schedule();
}

void SavedTransfers::leave(const QueuedTransfer &record)
{
    QM_ASSERT_MAIN_THREAD();
    if (stored().contains(record))
        return;
    stored().append(record);
    schedule();
}

QList<QueuedTransfer> SavedTransfers::cleared(const QUuid &host)
{
    QM_ASSERT_MAIN_THREAD();
    QList<QueuedTransfer> theirs;
    for (const QueuedTransfer &record : std::as_const(stored())) {
        if (record.host == host && record.cleared)
            theirs.append(record);
    }
    return theirs;
}

void SavedTransfers::forget(const QueuedTransfer &record)
{
    QM_ASSERT_MAIN_THREAD();
    if (stored().removeOne(record))
        schedule();
}

void SavedTransfers::schedule()
{
    // A running timer is left alone, so a steady stream of changes can't keep pushing the write
    // back.
    if (m_final || m_timer->isActive())
        return;
    // With a spacing of 1000 ms, a change 300 ms after the last write waits 700 ms. Before any
    // write, or after a longer pause, the wait is 0, yet the write still comes from the event
    // loop, so changes made in one go share it.
    const qint64 since = m_lastWrite.isValid() ? m_lastWrite.elapsed() : m_spacingMs;
    m_timer->start(int(std::max<qint64>(0, m_spacingMs - since)));
}

void SavedTransfers::write()
{
    QM_ASSERT_MAIN_THREAD();
    if (m_final)
        return;
    m_timer->stop();
    QueuedTransfer::save(records(), m_settings);
    m_lastWrite.start();
}

QList<QueuedTransfer> SavedTransfers::records()
{
    QList<QueuedTransfer> records = stored();
    for (const auto &[host, taken] : std::as_const(m_restoring))
        records.append(taken);
    for (const KeptRecords *kept : KeptRecords::all())
        records.append(kept->records());
    return records;
}

void SavedTransfers::saveForQuit()
{
    QM_ASSERT_MAIN_THREAD();
    if (m_final)
        return;
    const QList<QueuedTransfer> saved = records();
    QueuedTransfer::save(saved, m_settings);
    // From here schedule() and write() do nothing, so lists that change while the application
    // closes can't overwrite this save.
    m_final = true;
    m_timer->stop();
    QSet<QString> &staging = DownloadStaging::folders();
    for (const QueuedTransfer &record : saved) {
        // A saved download still refers to its temporary, so that leaves the set of staging
        // folders; uploads are passed over.
        if (!record.upload && record.temp)
            staging.remove(*record.temp);
    }
}
