#pragma once

#include "transfers/Transfer.h"

#include <functional>

// A transfer whose steps its maker hands in as they are: the sftp lines of its first run
// (its plan) and, optionally, of a resumed run, what follows its success, what clearing it
// removes and the record it keeps across a quit.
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
    // Given the message of a failed run, what the entry shows.
    using Failing = std::function<QString(const QString &message)>;

    // The optional steps.
    struct Steps {
        // Absent: the entry can't be resumed.
        Lines resume;
        Finished finished;
        Cleared cleared;
        // Absent: nothing is kept.
        Saved saved;
        // The run's last step before done.
        Finished place;
        // Absent: a failure shows as it is.
        Failing failing;
    };

    PlannedTransfer(QString name, bool upload, QString detail, Lines plan, Steps steps);
    ~PlannedTransfer() override;

    QCoro::Task<QStringList> planned() override;
    bool resumable() const override;
    QCoro::Task<QStringList> resumed() override;
    bool places() const override;
    QCoro::Task<void> place() override;
    QCoro::Task<void> finish() override;
    void clear() override;
    bool keeps() const override;
    std::optional<QueuedTransfer> saved() const override;
    QString failing(const QString &message) override;

private:
    const Lines m_plan;
    const Steps m_steps;
};
