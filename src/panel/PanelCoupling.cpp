/*
 * Hands a folder change in one list to ListPair::moved(), with three callbacks for the other list:
 * read its folder, open a folder there, and say that the folder is missing. Coupling itself is
 * kept in the pair as base folders, which toggleTogether() sets or clears. m_focused holds a copy
 * of that state for the menu bar, renewed when the bases or the "filesLocal" setting change.
 */
#include "panel/PanelCoupling.h"

#include "files/FileBrowser.h"
#include "files/FilesSettings.h"
#include "files/ListPair.h"
#include "files/LocalBrowser.h"
#include "panel/FocusedLists.h"
#include "platform/Defaults.h"
#include "remote/SFTPBatch.h"

#include <QCoroTask>

namespace {

// The arguments come by value because the coroutine's frame must own them across the co_await; a
// reference could dangle by then. A list that is already gone gives false.
QCoro::Task<std::optional<bool>> openServer(QPointer<FileBrowser> browser, QString folder)
{
    if (!browser)
        co_return false;
    co_return co_await browser->open(std::move(folder), true, true);
}

QCoro::Task<std::optional<bool>> openLocal(QPointer<LocalBrowser> local, QString folder)
{
    if (!local)
        co_return false;
    co_return co_await local->open(std::move(folder), true);
}

// Says in a server list that it cannot follow into folder, unless the list refused the name
// itself: its own message says why, where "no folder here" would not be true.
void cannotFollow(FileBrowser *browser, const QString &folder)
{
    if (browser && SFTPBatch::carries(folder))
        browser->setProblem(PanelCoupling::missingText(folder));
}

} // namespace

PanelCoupling::PanelCoupling(Lists lists, const Defaults &settings, QObject *parent)
    : QObject(parent), m_browser(lists.browser), m_local(lists.local), m_pair(lists.pair),
      m_showLocal(lists.showLocal), m_beside(lists.beside), m_settings(settings),
      m_focused(new FocusedLists(this))
{
    connect(m_focused, &FocusedLists::toggleTogetherRequested, this,
            &PanelCoupling::toggleTogether);
    connect(m_focused, &FocusedLists::togetherChanged, this, &PanelCoupling::focusedListsChanged);
    if (m_pair)
        connect(m_pair, &ListPair::basesChanged, this,
                [this] { m_focused->setTogether(together()); });
    settings.onChange(Settings::FilesLocal, this, [this] { offer(); });
    // Taken at the start so that offer() signals only a real change from the state at
    // construction.
    m_offered = focusedLists() != nullptr;
    m_focused->setTogether(together());
}

PanelCoupling::~PanelCoupling() = default;

bool PanelCoupling::localShown() const
{
    return m_showLocal && m_local &&
           m_settings.get(Settings::FilesLocal) != Settings::LocalFiles::Off;
}

const void *PanelCoupling::besideList() const
{
    if (localShown())
        return m_local.data();
    return m_beside.data();
}

QString PanelCoupling::besidePath() const
{
    // localShown() has already checked m_local, so it can be dereferenced.
    if (localShown())
        return m_local->asked();
    return m_beside ? m_beside->asked() : QString();
}

bool PanelCoupling::together() const
{
    const void *beside = besideList();
    return beside && m_browser && m_pair && m_pair->together(m_browser.data(), beside);
}

bool PanelCoupling::bothShowFolders() const
{
    // An empty path counts as no folder shown.
    return m_browser && !m_browser->path().isEmpty() && !besidePath().isEmpty();
}

void PanelCoupling::toggleTogether()
{
    const void *beside = besideList();
    if (!beside || !m_pair || !bothShowFolders())
        return;
    if (together()) {
        m_pair->setBases({});
    } else {
        QHash<ListPair::List, QString> bases;
        bases.insert(m_browser.data(), m_browser->asked());
        bases.insert(beside, besidePath());
        m_pair->setBases(bases);
    }
    // Done when coupling and when uncoupling, so no entry set before the switch outlasts it.
    m_pair->setSent({});
}

FocusedLists *PanelCoupling::focusedLists() const
{
    // Reads as (localShown() || m_beside) ? m_focused : nullptr. The object exists as long as the
    // panel's coupling; only the offer comes and goes.
    return localShown() || m_beside ? m_focused : nullptr;
}

// Brings m_focused up to date even when the offer itself stands: with a second server present,
// hiding the local list makes that server the list beside, so together() may differ while
// focusedLists() stays non-null.
void PanelCoupling::offer()
{
    const bool offered = focusedLists() != nullptr;
    m_focused->setTogether(together());
    if (offered == m_offered)
        return;
    // Stored before the signal, so a slot that leads back here finds nothing changed.
    m_offered = offered;
    Q_EMIT focusedListsChanged();
}

QString PanelCoupling::missingText(const QString &folder)
{
    return tr("There's no folder “%1” here, so browsing together is off.").arg(folder);
}

void PanelCoupling::serverMoved()
{
    if (!m_browser || !m_pair)
        return;
    const QString asked = m_browser->asked();
    if (localShown()) {
        // The callbacks hold a QPointer of their own, not this object, and test it on each call,
        // since the list may be gone when one runs.
        const QPointer<LocalBrowser> local = m_local;
        m_pair->moved(
            m_browser.data(), asked, local.data(),
            [local] { return local ? local->folder() : QString(); },
            [local](QString folder) { return openLocal(local, std::move(folder)); },
            [local](const QString &folder) {
                if (local)
                    local->setProblem(missingText(folder));
            });
        return;
    }
    if (!m_beside)
        return;
    const QPointer<FileBrowser> beside = m_beside;
    m_pair->moved(
        m_browser.data(), asked, beside.data(),
        [beside] { return beside ? beside->path() : QString(); },
        [beside](QString folder) { return openServer(beside, std::move(folder)); },
        [beside](const QString &folder) { cannotFollow(beside, folder); });
}

// Moves of a hidden local list are not passed on. The list that follows is the server list,
// whichever second server m_beside names.
void PanelCoupling::localMoved()
{
    if (!localShown() || !m_browser || !m_pair)
        return;
    const QPointer<FileBrowser> browser = m_browser;
    m_pair->moved(
        m_local.data(), m_local->asked(), browser.data(),
        [browser] { return browser ? browser->path() : QString(); },
        [browser](QString folder) { return openServer(browser, std::move(folder)); },
        [browser](const QString &folder) { cannotFollow(browser, folder); });
}
