#include "panel/PanelMarks.h"

#include "files/FileBrowser.h"
#include "files/FilesSettings.h"
#include "files/ListPair.h"
#include "files/LocalBrowser.h"
#include "panel/PanelCoupling.h"
#include "platform/Defaults.h"
#include "remote/ReadingPool.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

PanelMarks::PanelMarks(FileBrowser *browser, LocalBrowser *local, FileBrowser *beside,
                       ListPair *pair, const PanelCoupling &coupling, const Defaults &settings,
                       QObject *parent)
    : QObject(parent), m_browser(browser), m_local(local), m_beside(beside), m_pair(pair),
      m_coupling(coupling), m_settings(settings), m_refresh(new QTimer(this))
{
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(0);
    connect(m_refresh, &QTimer::timeout, this, &PanelMarks::refresh);
    watch(m_browser);
    watch(m_beside);
    if (m_local) {
        connect(m_local, &LocalBrowser::filesChanged, this, &PanelMarks::schedule);
        connect(m_local, &LocalBrowser::childrenChanged, this, &PanelMarks::schedule);
    }
    if (m_pair)
        connect(m_pair, &ListPair::sentChanged, this, &PanelMarks::schedule);
    settings.onChange({Settings::FilesCompare, Settings::FilesLocal}, this, [this] { schedule(); });
    schedule();
}

PanelMarks::~PanelMarks() = default;

void PanelMarks::watch(QObject *list)
{
    auto *browser = qobject_cast<FileBrowser *>(list);
    if (!browser)
        return;
    connect(browser, &FileBrowser::filesChanged, this, &PanelMarks::schedule);
    connect(browser, &FileBrowser::childrenChanged, this, &PanelMarks::schedule);
    connect(browser, &FileBrowser::statusChanged, this, &PanelMarks::schedule);
    connect(browser, &FileBrowser::loadingChanged, this, &PanelMarks::schedule);
    connect(browser, &QObject::destroyed, this, &PanelMarks::schedule);
}

std::optional<PanelMarks::CompareInput> PanelMarks::compareInput() const
{
    if (!m_settings.get(Settings::FilesCompare) || !m_browser)
        return std::nullopt;
    if (m_pair && !m_pair->sent().isEmpty())
        return std::nullopt;
    if (m_browser->status() != FileBrowser::Status::ready() || m_browser->loading())
        return std::nullopt;
    CompareInput input;
    input.files = m_browser->files();
    input.children = m_browser->children();
    if (m_coupling.localShown()) {
        input.local = true;
        input.other = m_local->files();
        input.otherChildren = m_local->children();
        return input;
    }
    if (m_beside && m_beside->status() == FileBrowser::Status::ready() && !m_beside->loading()) {
        input.local = false;
        input.other = m_beside->files();
        input.otherChildren = m_beside->children();
        return input;
    }
    return std::nullopt;
}

void PanelMarks::schedule()
{
    m_refresh->start();
}

void PanelMarks::refresh()
{
    std::optional<CompareInput> input = compareInput();
    // Lists that did not change share their rows with the last input: the comparison ends at
    // their first element.
    if (m_started && input == m_input)
        return;
    updateMarks(std::move(input));
}

void PanelMarks::updateMarks(std::optional<CompareInput> input)
{
    m_started = true;
    m_input = input;
    const quint64 generation = ++m_generation;
    if (!input) {
        m_computing = false;
        land({});
        return;
    }
    m_computing = true;
    compute(std::move(*input), generation);
}

QCoro::Task<void> PanelMarks::compute(CompareInput input, quint64 generation)
{
    // The sets shown now go along (shared, not copied), so that the new ones are held against
    // them there: comparing two sets of 100,000 marks is not for the main thread.
    QFuture<Result> computing = QtConcurrent::run(
        &readingPool(),
        [input = std::move(input), shown = Result{m_serverMarks, m_localMarks, true}]() mutable {
            Result result;
            result.server = ListCompare::marks(input.files, input.children, true, input.other,
                                               input.otherChildren, !input.local);
            if (input.local) {
                result.local = ListCompare::marks(input.other, input.otherChildren, false,
                                                  input.files, input.children, true);
            }
            result.same = result.server == shown.server && result.local == shown.local;
            // Equal sets are handed back shared with those shown, and the new ones freed here:
            // whatever the result holds may be freed on the main thread once it went there.
            if (result.same)
                result = std::move(shown);
            return result;
        });
    Result result;
    try {
        result = co_await m_guard.awaited<Result>(std::move(computing));
    } catch (const AwaitGuard::Gone &) {
        co_return;
    }
    if (generation != m_generation)
        co_return;
    m_computing = false;
    land(std::move(result));
}

void PanelMarks::land(Result result)
{
    // Found equal to the shown sets off the main thread (only the latest computation lands,
    // and only it changes them), or no marks where there are none.
    if (result.same || (result.server.isEmpty() && result.local.isEmpty() &&
                        m_serverMarks.isEmpty() && m_localMarks.isEmpty()))
        return;
    // The old sets may be large: they are let go of off the main thread.
    freedOffThread(std::make_pair(std::exchange(m_serverMarks, std::move(result.server)),
                                  std::exchange(m_localMarks, std::move(result.local))));
    Q_EMIT marksChanged();
}
