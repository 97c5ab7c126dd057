/*
 * Holds the window's view mode, second server, prompt users and edited server, with setters that
 * emit their signal only on a real change, so setting a value from its own change handler does not
 * loop. The server and the titles are not stored: they are worked out from WindowPanes at each
 * call. No signal here tells of their changes; those come from WindowPanes, such as focusedChanged
 * and titlesChanged.
 */
#include "terminal/WindowState.h"

#include "model/Session.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"
#include "terminal/TerminalSettings.h"
#include "terminal/TerminalTitles.h"
#include "terminal/WindowPanes.h"

QString viewModeText(ViewMode mode)
{
    switch (mode) {
    case ViewMode::Terminal:
        break;
    case ViewMode::TerminalAndFiles:
        return QStringLiteral("both");
    case ViewMode::Files:
        return QStringLiteral("files");
    }
    return QStringLiteral("terminal");
}

std::optional<ViewMode> viewModeFrom(const QString &text)
{
    // Compares against viewModeText(), so reading and writing can't drift apart. A new mode has to
    // be added to this list as well, or its stored text is not recognised.
    for (const ViewMode mode : {ViewMode::Terminal, ViewMode::TerminalAndFiles, ViewMode::Files}) {
        if (text == viewModeText(mode))
            return mode;
    }
    return std::nullopt;
}

WindowState::WindowState(WindowPanes &panes, ViewMode view, QObject *parent)
    : QObject(parent), m_panes(panes), m_view(view)
{
}

ViewMode WindowState::opening(const Session &session, const Defaults &settings)
{
    // A session with a view of its own never reaches the user's setting, even when its text is
    // unknown: "grid" gives Terminal, not FilesOpenWith.
    if (session.view)
        return viewModeFrom(*session.view).value_or(ViewMode::Terminal);
    switch (settings.get(Settings::FilesOpenWith)) {
    case Settings::WindowShows::Terminal:
        break;
    case Settings::WindowShows::Both:
        return ViewMode::TerminalAndFiles;
    case Settings::WindowShows::Files:
        return ViewMode::Files;
    }
    return ViewMode::Terminal;
}

void WindowState::setView(ViewMode view)
{
    QM_ASSERT_MAIN_THREAD();
    if (view == m_view)
        return;
    m_view = view;
    Q_EMIT viewChanged();
}

void WindowState::setBesideServer(const std::optional<Host> &host)
{
    QM_ASSERT_MAIN_THREAD();
    if (host == m_besideServer)
        return;
    m_besideServer = host;
    Q_EMIT besideServerChanged();
}

void WindowState::setPromptUser(const QUuid &pane, const QString &user)
{
    QM_ASSERT_MAIN_THREAD();
    // Looked up with constFind() so that a pane without an entry differs from one whose user is
    // empty; the first empty name is stored and announced.
    const auto known = m_promptUsers.constFind(pane);
    if (known != m_promptUsers.cend() && *known == user)
        return;
    m_promptUsers.insert(pane, user);
    Q_EMIT promptUsersChanged();
}

void WindowState::setEditingHost(const std::optional<Host> &host)
{
    QM_ASSERT_MAIN_THREAD();
    if (host == m_editingHost)
        return;
    m_editingHost = host;
    Q_EMIT editingHostChanged();
}

Host WindowState::host() const
{
    return m_panes.live(m_panes.current().host);
}

QString WindowState::title() const
{
    const Host server = host();
    return TerminalTitles::title(server.name.isEmpty() ? server.address : server.name);
}

QString WindowState::subtitle() const
{
    if (m_view == ViewMode::Files)
        return {};
    // Empty as well while the pane's program has not reported a title.
    return m_panes.titles().value(m_panes.current().id);
}
