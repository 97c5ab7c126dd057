#pragma once

#include "files/SyncEntry.h"
#include "platform/AwaitGuard.h"
#include "sync/SyncDirection.h"
#include "sync/SyncPlan.h"
#include "sync/SyncRequest.h"

#include <QObject>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class Cancellation;
class Defaults;

namespace QCoro {
template <typename T> class Task;
}

// What the synchronize sheet shows, without its widgets: both trees scanned at once (the local
// walk and the server's listing), then the plan for the chosen direction and deleting, made
// again at every change of either without a new scan. Scans with the patterns of
// "filesFilters" as they were when it began. Making a plan of a large tree takes a moment: it
// is made on the reading pool, and while it is, no plan is offered (plan() is none) and the
// summary of the last one stays. Going, or cancel(), stops both scans. Main thread only.
class SyncComparison : public QObject {
    Q_OBJECT
public:
    // The server's tree below an absolute folder; throws a Failure. Called once, on the main
    // thread; the cancellation stays valid until the returned task ends.
    using ServerScan =
        std::function<QCoro::Task<SyncTree>(QString below, const Cancellation *cancellation)>;

    enum class State { Comparing, Failed, Compared };

    // A list of the summary: its kind and its rows, sorted.
    enum class Section { ToServer, ToLocal, DeletedOnServer, ToTrash, Conflicts };
    struct Part {
        Section section;
        QStringList rows;
        friend bool operator==(const Part &, const Part &) = default;
    };
    // What a plan does, in the summary's order: only the sections with rows.
    using Summary = QList<Part>;

    SyncComparison(SyncRequest request, ServerScan scanServer, Defaults &settings,
                   QObject *parent = nullptr);
    ~SyncComparison() override;

    // Starts both scans (once).
    void start();
    // Stops both scans: a comparing state stays so. Going does the same.
    void cancel();

    const SyncRequest &request() const { return m_request; }
    State state() const;
    // Why a scan failed (the local scan's reason when both did).
    const std::optional<QString> &failure() const { return m_failure; }

    // "syncDirection"; another text than the three is toServer.
    SyncDirection direction() const;
    // Stores the direction and turns deleting off.
    void setDirection(SyncDirection direction);
    bool deleting() const { return m_deleting; }
    // Not taken while the direction is both.
    void setDeleting(bool deleting);
    bool canDelete() const { return direction() != SyncDirection::Both; }

    // The patterns the sync leaves out: those of the scan once it has ended, before that the
    // patterns of "filesFilters" now.
    QStringList patterns() const;

    // The plan for the current direction and deleting: none before the scan ended, after a
    // failure, and while it is being made again.
    const std::optional<SyncPlan> &plan() const { return m_plan; }
    // The summary of the last plan made (the current one once plan() is there).
    const Summary &summary() const { return m_summary; }
    // The plan copies or deletes something: it can be run.
    static bool runnable(const SyncPlan &plan);
    // The sections' rows for a plan, sorted as names are everywhere in a sync (by the composed
    // forms' code points); a folder made shows with a "/" after it, among the files.
    static Summary summarize(const SyncPlan &plan);

Q_SIGNALS:
    // The state, the failure, the plan or its summary changed.
    void changed();
    void directionChanged();
    void deletingChanged();
    void patternsChanged();

private:
    struct Made {
        SyncPlan plan;
        Summary summary;
    };
    QCoro::Task<void> scan();
    // Makes the plan of the current choices again; its result is taken only when the choices
    // are still the same then.
    void replan();
    QCoro::Task<void> planned(quint64 generation, SyncDirection direction, bool deleting);
    void fail(const QString &message);

    SyncRequest m_request;
    ServerScan m_scanServer;
    Defaults &m_settings;
    std::shared_ptr<Cancellation> m_cancellation;
    bool m_started = false;
    bool m_deleting = false;
    std::optional<QString> m_failure;
    // The trees as scanned, filtered and ordered once.
    std::shared_ptr<const SyncPlan::Sides> m_sides;
    // Counts the changes of the choices: a plan made for older ones is dropped, and one not
    // begun yet is not made (the pool reads the latest count).
    quint64 m_generation = 0;
    std::shared_ptr<std::atomic<quint64>> m_latest;
    std::optional<SyncPlan> m_plan;
    Summary m_summary;
    // Stops the scans once the guard has gone, so that nothing they end resumes into this.
    struct Stop {
        std::shared_ptr<Cancellation> cancellation;
        ~Stop();
    } m_stop;
    // Last: goes first.
    AwaitGuard m_guard;
};
