#include "sync/SyncComparison.h"

#include "files/FilesSettings.h"
#include "files/NameFilter.h"
#include "platform/Cancellation.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"
#include "remote/ReadingPool.h"
#include "sync/SyncOrder.h"
#include "sync/SyncSettings.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent>
#include <atomic>

namespace {

// The scans hold what they use (the caller's function, the cancellation) in their own frames,
// so that a scan that outlives the comparison (it ends once cancelled, but not at once) never
// reaches what went with it.
QCoro::Task<SyncTree> serverTree(SyncComparison::ServerScan scan, QString below,
                                 std::shared_ptr<Cancellation> cancellation)
{
    QCoro::Task<SyncTree> scanning = scan(std::move(below), cancellation.get());
    SyncTree tree = co_await scanning;
    co_return tree;
}

QCoro::Task<SyncTree> localTree(QString folder, QStringList patterns,
                                std::shared_ptr<Cancellation> cancellation)
{
    QCoro::Task<SyncTree> scanning =
        SyncPlan::scanLocal(std::move(folder), std::move(patterns), cancellation.get());
    SyncTree tree = co_await scanning;
    co_return tree;
}

QStringList withFolders(const QStringList &folders, const QStringList &files)
{
    QStringList rows;
    rows.reserve(folders.size() + files.size());
    for (const QString &folder : folders)
        rows.append(folder + QLatin1Char('/'));
    rows.append(files);
    return SyncOrder::sorted(std::move(rows));
}

} // namespace

SyncComparison::SyncComparison(SyncRequest request, ServerScan scanServer, Defaults &settings,
                               QObject *parent)
    : QObject(parent), m_request(std::move(request)), m_scanServer(std::move(scanServer)),
      m_settings(settings), m_cancellation(std::make_shared<Cancellation>()),
      m_latest(std::make_shared<std::atomic<quint64>>(0)), m_stop{m_cancellation}
{
    QM_ASSERT_MAIN_THREAD();
    // Whoever changes the direction (this sheet or another), deleting starts off again.
    m_settings.onChange(Settings::SyncDirection, this, [this] {
        const bool wasDeleting = m_deleting;
        m_deleting = false;
        Q_EMIT directionChanged();
        if (wasDeleting)
            Q_EMIT deletingChanged();
        replan();
    });
    // Until the scan has ended the line shows what it will leave out.
    m_settings.onChange(Settings::FilesFilters, this, [this] {
        if (!m_sides)
            Q_EMIT patternsChanged();
    });
}

SyncComparison::~SyncComparison()
{
    // Large trees take a while to free.
    freedOffThread(std::move(m_sides));
    freedOffThread(std::move(m_plan));
    freedOffThread(std::move(m_summary));
}

SyncComparison::Stop::~Stop()
{
    cancellation->cancel();
}

void SyncComparison::start()
{
    if (m_started)
        return;
    m_started = true;
    scan();
}

void SyncComparison::cancel()
{
    m_cancellation->cancel();
}

SyncComparison::State SyncComparison::state() const
{
    if (m_failure)
        return State::Failed;
    return m_sides ? State::Compared : State::Comparing;
}

SyncDirection SyncComparison::direction() const
{
    return m_settings.get(Settings::SyncDirection);
}

void SyncComparison::setDirection(SyncDirection direction)
{
    if (direction == this->direction())
        return;
    // The change itself comes back through the setting.
    m_settings.set(Settings::SyncDirection, direction);
}

void SyncComparison::setDeleting(bool deleting)
{
    if (!canDelete())
        deleting = false;
    if (deleting == m_deleting)
        return;
    m_deleting = deleting;
    Q_EMIT deletingChanged();
    replan();
}

QStringList SyncComparison::patterns() const
{
    if (m_sides)
        return m_sides->filters;
    return NameFilter::patterns(m_settings.get(Settings::FilesFilters));
}

bool SyncComparison::runnable(const SyncPlan &plan)
{
    return !plan.upload.isEmpty() || !plan.download.isEmpty() || !plan.serverFolders.isEmpty() ||
           !plan.localFolders.isEmpty() || !plan.deleteOnServer.isEmpty() ||
           !plan.deleteLocally.isEmpty();
}

SyncComparison::Summary SyncComparison::summarize(const SyncPlan &plan)
{
    Summary summary;
    const auto add = [&summary](Section section, QStringList rows) {
        if (!rows.isEmpty())
            summary.append(Part{section, std::move(rows)});
    };
    add(Section::ToServer, withFolders(plan.serverFolders, plan.upload));
    add(Section::ToLocal, withFolders(plan.localFolders, plan.download));
    add(Section::DeletedOnServer, SyncOrder::sorted(plan.deleteOnServer));
    add(Section::ToTrash, SyncOrder::sorted(plan.deleteLocally));
    add(Section::Conflicts, SyncOrder::sorted(plan.conflicts));
    return summary;
}

QCoro::Task<void> SyncComparison::scan()
{
    try {
        const QStringList patterns = NameFilter::patterns(m_settings.get(Settings::FilesFilters));
        // Both at once: the server's listing goes on while the local walk runs on its pool.
        QCoro::Task<SyncTree> remote = serverTree(m_scanServer, m_request.server, m_cancellation);
        QCoro::Task<SyncTree> walk = localTree(m_request.local, patterns, m_cancellation);

        SyncTree local;
        std::optional<QString> localFailure;
        try {
            local = co_await m_guard(std::move(walk));
        } catch (const Cancelled &) {
            // Cancelled by whoever closed the sheet: nothing to show.
            co_return;
        } catch (const Failure &failure) {
            localFailure = failure.message();
        }
        if (localFailure) {
            // The server's listing is of no use now; it ends before the failure shows.
            m_cancellation->cancel();
            try {
                co_await m_guard(std::move(remote));
            } catch (const Failure &) {
            }
            fail(*localFailure);
            co_return;
        }

        SyncTree server;
        std::optional<QString> remoteFailure;
        try {
            server = co_await m_guard(std::move(remote));
        } catch (const Cancelled &) {
            co_return;
        } catch (const Failure &failure) {
            remoteFailure = failure.message();
        }
        if (remoteFailure) {
            fail(*remoteFailure);
            co_return;
        }

        // Filtering and ordering a large tree takes a moment: once, off the main thread.
        QFuture<std::shared_ptr<const SyncPlan::Sides>> preparing =
            QtConcurrent::run(&readingPool(), [local, server, patterns] {
                return std::make_shared<const SyncPlan::Sides>(
                    SyncPlan::sides(local, server, patterns));
            });
        local = {};
        server = {};
        m_sides =
            co_await m_guard.awaited<std::shared_ptr<const SyncPlan::Sides>>(std::move(preparing));
        Q_EMIT patternsChanged();
        replan();
    } catch (const AwaitGuard::Gone &) {
        // The sheet went: both scans were cancelled with it.
    }
}

void SyncComparison::fail(const QString &message)
{
    m_failure = message;
    Q_EMIT changed();
}

void SyncComparison::replan()
{
    *m_latest = ++m_generation;
    const bool had = m_plan.has_value();
    m_plan.reset();
    if (!m_sides) {
        if (had)
            Q_EMIT changed();
        return;
    }
    planned(m_generation, direction(), m_deleting);
    // Not yet made (it is made on the reading pool): no plan is offered meanwhile.
    if (had)
        Q_EMIT changed();
}

QCoro::Task<void> SyncComparison::planned(quint64 generation, SyncDirection direction,
                                          bool deleting)
{
    try {
        const std::shared_ptr<const SyncPlan::Sides> sides = m_sides;
        QFuture<Made> making = QtConcurrent::run(
            &readingPool(), [sides, direction, deleting, latest = m_latest, generation] {
                Made made;
                // Clicked past already.
                if (*latest != generation)
                    return made;
                made.plan = SyncPlan::make(*sides, direction, deleting);
                made.summary = summarize(made.plan);
                return made;
            });
        Made made = co_await m_guard.awaited<Made>(std::move(making));
        // The choices changed meanwhile: the newer plan is on its way.
        if (generation != m_generation) {
            freedOffThread(std::move(made));
            co_return;
        }
        m_plan = std::move(made.plan);
        Summary old = std::exchange(m_summary, std::move(made.summary));
        Q_EMIT changed();
        freedOffThread(std::move(old));
    } catch (const AwaitGuard::Gone &) {
    }
}
