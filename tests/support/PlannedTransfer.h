#pragma once

#include "remote/SFTPText.h"
#include "transfers/QueuedTransfer.h"
#include "transfers/Transfer.h"
#include "transfers/TransferQueue.h"

#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>

// A transfer whose steps a test hands in as they are: the sftp lines of its first run (its
// plan) and, optionally, of a resumed run, what follows its success, what clearing it does
// and the record it keeps across a quit. For tests of the queue itself, which need entries of
// every shape without the file side behind them.
class PlannedTransfer : public Transfer {
public:
    // Yields the sftp lines of a run; may throw a Failure.
    using Lines = std::function<QCoro::Task<QStringList>()>;
    // Run after a success.
    using Finished = std::function<QCoro::Task<void>()>;
    // Run when the unfinished entry leaves the list or its browser closes.
    using Cleared = std::function<void()>;
    // What to keep of the unfinished entry across a quit, or none.
    using Saved = std::function<std::optional<QueuedTransfer>()>;

    // The optional parts of an entry.
    struct Options {
        // Absent: the entry can't be resumed.
        Lines resume;
        Finished finished;
        Cleared cleared;
        std::optional<qint64> size;
        // Absent: nothing is kept.
        Saved saved;
        // Added stopped: it waits to be resumed.
        bool stopped = false;
    };

    PlannedTransfer(QString name, bool upload, QString detail, Lines plan, Options options)
        : Transfer(std::move(name), upload, std::move(detail)), m_plan(std::move(plan)),
          m_options(std::move(options))
    {
        size = m_options.size;
        if (m_options.stopped)
            state = State::Stopped;
    }

    // A step that yields lines as they are.
    static Lines linesOf(QStringList lines)
    {
        return [lines = std::move(lines)] { return given(lines); };
    }
    // The lines that download the server file at from to the local path to.
    static QStringList downloadLines(const QString &from, const QString &to)
    {
        return {QStringLiteral("progress"), QStringLiteral("get ") + *SFTP::escape(from) +
                                                QLatin1Char(' ') + *SFTP::escape(to)};
    }

    // Adds an entry whose first run asks plan for its lines to the queue (as
    // TransferQueue::enqueue() does with a job).
    static QCoro::Task<bool> enqueue(TransferQueue &queue, QString name, bool upload,
                                     QString detail, Lines plan, Options options)
    {
        return queue.enqueue(std::make_unique<PlannedTransfer>(
            std::move(name), upload, std::move(detail), std::move(plan), std::move(options)));
    }
    // The same for an entry that runs lines.
    static QCoro::Task<bool> enqueue(TransferQueue &queue, QString name, bool upload,
                                     QString detail, QStringList lines, Lines resume = {},
                                     Finished finished = {}, Cleared cleared = {})
    {
        Options options;
        options.resume = std::move(resume);
        options.finished = std::move(finished);
        options.cleared = std::move(cleared);
        return enqueue(queue, std::move(name), upload, std::move(detail), linesOf(std::move(lines)),
                       std::move(options));
    }

    QCoro::Task<QStringList> planned() override { return held(m_plan); }
    bool resumable() const override { return bool(m_options.resume); }
    QCoro::Task<QStringList> resumed() override
    {
        return m_options.resume ? held(m_options.resume) : given({});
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
    static QCoro::Task<QStringList> given(QStringList lines) { co_return lines; }
    // Each step runs on a copy of its function: a lambda's captures live in its closure, which
    // must outlive the step's task even when the entry leaves the list first.
    static QCoro::Task<QStringList> held(Lines lines) { co_return co_await lines(); }
    static QCoro::Task<void> held(Finished finished) { co_await finished(); }

    const Lines m_plan;
    const Options m_options;
};
