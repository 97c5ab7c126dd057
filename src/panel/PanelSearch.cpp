/*
 * Runs the subfolder searches of a panel's two lists and decides whether what comes back may still
 * be shown. search() reads the side's filter, numbers the attempt and starts run(), which awaits
 * the server or local search and then checks both that number and the filter text again. Results
 * and the running flag change through setResults() and setSearching(), which signal only real
 * changes.
 */
#include "panel/PanelSearch.h"

#include "files/FilesSettings.h"
#include "files/LocalBrowser.h"
#include "files/NameFilter.h"
#include "files/ServerSearch.h"
#include "platform/Defaults.h"
#include "platform/Failure.h"
#include "platform/MainThread.h"

#include <QCoroTask>

PanelSearch::PanelSearch(QPointer<FileBrowser> browser, LocalBrowser *local,
                         const Defaults &settings, Filter filter, QObject *parent)
    : QObject(parent), m_browser(std::move(browser)), m_local(local), m_settings(settings),
      m_filter(std::move(filter))
{
}

PanelSearch::~PanelSearch() = default;

const std::optional<QList<RemoteFile>> &PanelSearch::results(PanelSide side) const
{
    return side == PanelSide::Server ? m_serverResults : m_localResults;
}

void PanelSearch::clear(PanelSide side)
{
    setResults(side, std::nullopt);
}

void PanelSearch::search(PanelSide side)
{
    QM_ASSERT_MAIN_THREAD();
    const std::optional<QString> text = m_filter(side);
    if (!text || text->isEmpty()) {
        clear(side);
        return;
    }
    // Counted for each side, so a server search does not outdate a local one. With "ab" running as
    // 1, a search for "abc" becomes 2, and 1 then fails the check in run().
    const int generation = ++m_searches[side];
    setSearching(side, true);
    run(side, *text, generation);
}

// The text is taken by value because the coroutine goes on after search() has returned and its own
// string is gone.
QCoro::Task<void> PanelSearch::run(PanelSide side, QString text, int generation)
{
    std::optional<QList<RemoteFile>> found;
    try {
        if (side == PanelSide::Server) {
            found = co_await m_guard(ServerSearch::searchIfThere(m_browser, text));
        } else if (m_local) {
            // The folder and the settings as they are when the search starts.
            const QString folder = m_local->folder();
            const bool hidden = m_settings.get(Settings::FilesHiddenLocal);
            const QStringList patterns = NameFilter::activePatterns(m_settings);
            found = co_await m_guard(LocalBrowser::search(text, folder, hidden, patterns));
        }
    } catch (const AwaitGuard::Gone &) {
        co_return;
    } catch (const Failure &error) {
        // The server's search reports its own failures; a local one says why here.
        if (side == PanelSide::Local && m_local)
            m_local->setProblem(error.message());
    }
    // A newer search owns the side now.
    if (m_searches.value(side) != generation)
        co_return;
    // Comes before the text check: a result that is thrown away still ends the side's latest
    // search, and the flag would otherwise stay set.
    setSearching(side, false);
    if (m_filter(side) != text)
        co_return;
    // A failed server search keeps what was shown.
    if (found || side == PanelSide::Local)
        setResults(side, found.value_or(QList<RemoteFile>()));
}

void PanelSearch::setResults(PanelSide side, std::optional<QList<RemoteFile>> results)
{
    std::optional<QList<RemoteFile>> &mine =
        side == PanelSide::Server ? m_serverResults : m_localResults;
    if (mine == results)
        return;
    mine = std::move(results);
    Q_EMIT resultsChanged(side);
}

void PanelSearch::setSearching(PanelSide side, bool searching)
{
    // A search started while another runs on the side finds the flag set already, so it sends no
    // second signal.
    if (searching == m_searching.contains(side))
        return;
    if (searching)
        m_searching.insert(side);
    else
        m_searching.remove(side);
    Q_EMIT searchingChanged(side);
}
