#include "app/ui/QuillmereApp.h"

#include "app/ui/HostListWindow.h"
#include "kit/ui/WindowShow.h"
#include "model/HostStore.h"
#include "model/OpenWindows.h"
#include "model/Session.h"
#include "platform/MainThread.h"
#include "terminal/ui/TerminalWindow.h"

#include <QApplication>
#include <QWindow>
#include <functional>

namespace {
// A window of the application's own that a person would call a window: no menu, tooltip
// or other popup.
bool isShownWindow(const QWidget *widget)
{
    const Qt::WindowType type = widget->windowType();
    return widget->isVisible() && (type == Qt::Window || type == Qt::Dialog);
}
} // namespace

QuillmereApp::QuillmereApp(Defaults &settings, QObject *parent)
    : QObject(parent), m_settings(settings)
{
    QApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focused) {
        if (focused && QApplication::activeWindow())
            m_lastActive = QApplication::activeWindow();
    });
}

// The windows go before the store they show.
QuillmereApp::~QuillmereApp()
{
    m_hosts.reset();
}

HostStore &QuillmereApp::store()
{
    QM_ASSERT_MAIN_THREAD();
    if (!m_store)
        m_store = std::make_unique<HostStore>(m_settings);
    return *m_store;
}

OpenWindows &QuillmereApp::openWindows()
{
    if (!m_openWindows)
        m_openWindows = std::make_unique<OpenWindows>(m_settings);
    return *m_openWindows;
}

HostListWindow &QuillmereApp::hosts()
{
    QM_ASSERT_MAIN_THREAD();
    if (!m_hosts)
        m_hosts = std::make_unique<HostListWindow>(store(), m_settings, openWindows());
    return *m_hosts;
}

void QuillmereApp::showHosts()
{
    WindowShow::bringForward(&hosts());
}

TerminalWindow *QuillmereApp::openTerminal(const Session &session)
{
    return TerminalWindow::open(session, store(), m_settings, openWindows());
}

QWidget *QuillmereApp::windowToRaise() const
{
    if (m_lastActive && isShownWindow(m_lastActive))
        return m_lastActive;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (isShownWindow(window))
            return window;
    }
    return nullptr;
}

void QuillmereApp::activate(const QVariantMap &platformData)
{
    QM_ASSERT_MAIN_THREAD();
    // The window system lets a window take the focus from another program only with the
    // token the launcher gave to the start that asked.
    const QString token = platformData.value(QStringLiteral("activation-token")).toString();
    if (!token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    const QString startupId = platformData.value(QStringLiteral("desktop-startup-id")).toString();
    if (!startupId.isEmpty())
        qputenv("DESKTOP_STARTUP_ID", startupId.toUtf8());

    if (QWidget *window = windowToRaise())
        WindowShow::bringForward(window);
    else if (const std::function<void()> reopen = HostListWindow::reopen)
        reopen(); // a copy: showing the list sets the action anew while it runs
    else
        showHosts();
}

void QuillmereApp::quit()
{
    QApplication::quit();
}
