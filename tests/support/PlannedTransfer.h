#pragma once

#include "remote/SFTPBatch.h"
#include "transfers/QueuedTransfer.h"
#include "transfers/Transfer.h"
#include "transfers/TransferQueue.h"

#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>

// A transfer whose steps a test hands in as they are: the sftp batch of its first run (its
// plan) and, optionally, of a resumed run, what follows its success, what clearing it does
// and the record it keeps across a quit. For tests of the queue itself, which need entries of
// every shape without the file side behind them.
class PlannedTransfer : public Transfer {
public:
    // Yields the sftp batch of a run; may throw a Failure.
    using Batch = std::function<QCoro::Task<SFTPBatch>()>;
    // Run after a success.
    using Finished = std::function<QCoro::Task<void>()>;
    // Run when the unfinished entry leaves the list or its browser closes.
    using Cleared = std::function<void()>;
    // What to keep of the unfinished entry across a quit, or none.
    using Saved = std::function<std::optional<QueuedTransfer>()>;

    // The optional parts of an entry.
    struct Options {
        // Absent: the entry can't be resumed.
        Batch resume;
        Finished finished;
        Cleared cleared;
        std::optional<qint64> size;
        // Absent: nothing is kept.
        Saved saved;
        // Added stopped: it waits to be resumed.
        bool stopped = false;
    };

    PlannedTransfer(QString name, bool upload, QString detail, Batch plan, Options options)
        : Transfer(std::move(name), upload, std::move(detail)), m_plan(std::move(plan)),
          m_options(std::move(options))
    {
        size = m_options.size;
        if (m_options.stopped)
            state = State::Stopped;
    }

    // A step that yields a batch as it is.
    static Batch batchOf(SFTPBatch batch)
    {
        return [batch = std::move(batch)] { return given(batch); };
    }
    // The batch that downloads the server file at from to the local path to.
    static SFTPBatch downloadBatch(const QString &from, const QString &to)
    {
        SFTPBatch batch;
        return batch.progress().get(from, to);
    }

    // Adds an entry whose first run asks plan for its batch to the queue (as
    // TransferQueue::enqueue() does with a job).
    static QCoro::Task<bool> enqueue(TransferQueue &queue, QString name, bool upload,
                                     QString detail, Batch plan, Options options)
    {
        return queue.enqueue(std::make_unique<PlannedTransfer>(
            std::move(name), upload, std::move(detail), std::move(plan), std::move(options)));
    }
    // The same for an entry that runs a batch.
    static QCoro::Task<bool> enqueue(TransferQueue &queue, QString name, bool upload,
                                     QString detail, SFTPBatch batch, Batch resume = {},
                                     Finished finished = {}, Cleared cleared = {})
    {
        Options options;
        options.resume = std::move(resume);
        options.finished = std::move(finished);
        options.cleared = std::move(cleared);
        return enqueue(queue, std::move(name), upload, std::move(detail), batchOf(std::move(batch)),
                       std::move(options));
    }

    QCoro::Task<SFTPBatch> planned() override { return held(m_plan); }
    bool resumable() const override { return bool(m_options.resume); }
    QCoro::Task<SFTPBatch> resumed() override
    {
        return m_options.resume ? held(m_options.resume) : given(SFTPBatch());
    }
    QCoro::Task<void> finish() override
    {
        return m_options.finished ? held(m_options.finished) : Transfer::finish();
    }
    void clear() override
    {
        // A copy: clearing may change the list.
        if (const Cleared cleared = m_options.cleared)
            cleared();
    }
    bool keeps() const override { return bool(m_options.saved); }
    std::optional<QueuedTransfer> saved() const override
    {
        return m_options.saved ? m_options.saved() : std::nullopt;
    }

private:
    static QCoro::Task<SFTPBatch> given(SFTPBatch batch) { co_return batch; }
    // Each step runs on a copy of its function: a lambda's captures live in its closure, which
    // must outlive the step's task even when the entry leaves the list first.
    static QCoro::Task<SFTPBatch> held(Batch batch) { co_return co_await batch(); }
    static QCoro::Task<void> held(Finished finished) { co_await finished(); }

    const Batch m_plan;
    const Options m_options;
};
