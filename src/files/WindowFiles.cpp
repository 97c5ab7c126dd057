#include "files/WindowFiles.h"

#include "files/BrowserHolds.h"
#include "files/FileBrowser.h"
#include "files/FileTransfers.h"
#include "files/FilesSettings.h"
#include "files/ListPair.h"
#include "files/LocalBrowser.h"
#include "files/TransferFollower.h"
#include "platform/Defaults.h"
#include "platform/Logging.h"
#include "platform/MainThread.h"
#include "platform/OpenSSH.h"
#include "platform/ProgramRunner.h"
#include "platform/TildePath.h"
#include "remote/ServerSession.h"
#include "remote/SocketRelease.h"

#include <QCoroTask>
#include <QDir>
#include <utility>

namespace {

// Socket path -> destination: every master any window may have started and not yet told to
// exit.
QHash<QString, QString> &loginTable()
{
    static QHash<QString, QString> table;
    return table;
}

} // namespace

WindowFiles::WindowFiles(const Defaults &settings, BrowserServices services, QObject *parent)
    : QObject(parent), m_settings(settings), m_services(std::move(services)),
      m_pair(std::make_unique<ListPair>())
{
}

WindowFiles::~WindowFiles() = default;

std::optional<QString> WindowFiles::enter(const Host &host)
{
    QM_ASSERT_MAIN_THREAD();
    const std::optional<QString> socket = host.controlPath(m_id);
    if (!socket)
        return std::nullopt;
    m_mine.insert(*socket);
    loginTable().insert(*socket, host.destination());
    return socket;
}

QString WindowFiles::socketFor(const Host &host) const
{
    return host.controlPath(m_id).value_or(QString());
}

FileBrowser *WindowFiles::browser(const Host &host)
{
    QM_ASSERT_MAIN_THREAD();
    if (FileBrowser *same = m_browsers.value(host))
        return same;
    // The same server, edited since: kept while its connection stays the same.
    for (auto entry = m_browsers.begin(); entry != m_browsers.end();) {
        if (entry.key().id != host.id) {
            ++entry;
            continue;
        }
        const bool sameConnection = entry.key().connectionKey() == host.connectionKey();
        FileBrowser *earlier = entry.value();
        entry = m_browsers.erase(entry);
        if (sameConnection) {
            earlier->setHost(host);
            m_browsers.insert(host, earlier);
            return earlier;
        }
        retire(earlier, host);
    }
    FileBrowser *browser = made(host);
    m_browsers.insert(host, browser);
    return browser;
}

FileBrowser *WindowFiles::besideBrowser(const Host &host)
{
    QM_ASSERT_MAIN_THREAD();
    if (m_beside) {
        const Host &current = m_beside->host();
        if (current == host)
            return m_beside;
        if (current.id == host.id && current.connectionKey() == host.connectionKey()) {
            m_beside->setHost(host);
            return m_beside;
        }
        retire(std::exchange(m_beside, nullptr), host);
    }
    m_beside = made(host);
    return m_beside;
}

void WindowFiles::closeBeside()
{
    QM_ASSERT_MAIN_THREAD();
    if (FileBrowser *browser = std::exchange(m_beside, nullptr)) {
        browser->setParent(nullptr);
        closed(browser);
    }
}

QList<FileBrowser *> WindowFiles::browsers() const
{
    return m_browsers.values();
}

FileBrowser *WindowFiles::made(const Host &host)
{
    const QString socket = enter(host).value_or(QString());
    auto *browser = new FileBrowser(std::make_unique<ServerSession>(host, socket, m_settings),
                                    m_settings, m_services, this);
    // The window's lists list again what the browser's transfers wrote into them.
    if (FileTransfers *transfers = m_services.transfers(*browser))
        new TransferFollower(*browser, *transfers, &local());
    const auto release = m_releases.constFind(socket);
    if (release != m_releases.cend()) {
        if ((*release)->isDone())
            m_releases.erase(release);
        else
            browser->setReleased(*release);
    }
    return browser;
}

void WindowFiles::retire(FileBrowser *browser, const Host &replacement)
{
    // It may take longer to close than the window lives.
    browser->setParent(nullptr);
    const QString socket = browser->session().socket();
    const Host earlier = browser->host();
    QCoro::Task<void> closing = closed(browser);
    if (socket.isEmpty() || earlier.id != replacement.id ||
        earlier.connectionKey() == replacement.connectionKey() || socketFor(replacement) != socket)
        return;
    std::shared_ptr<SocketRelease> before = m_releases.value(socket);
    if (before && before->isDone())
        before.reset();
    m_releases.insert(socket, SocketRelease::start(std::move(closing), socket,
                                                   earlier.destination(), std::move(before)));
}

QCoro::Task<void> WindowFiles::closed(QPointer<FileBrowser> browser)
{
    if (!browser)
        co_return;
    // An editor that reads and writes through the browser keeps it, and its master, until
    // the editor's last window goes.
    co_await BrowserHolds::unheld(&browser->session());
    if (!browser)
        co_return;
    co_await browser->close();
    if (browser)
        browser->deleteLater();
}

LocalBrowser &WindowFiles::local()
{
    QM_ASSERT_MAIN_THREAD();
    if (!m_local) {
        // The stored folder, else the registered one (the desktop's download folder); home
        // when there is neither.
        const QVariant value = m_settings.value(QString(Settings::FilesDownloadFolder.key));
        const QString stored = value.typeId() == QMetaType::QString ? value.toString() : QString();
        const QString folder = stored.isEmpty() ? QDir::homePath() : TildePath::expand(stored);
        m_local = std::make_unique<LocalBrowser>(folder, m_settings);
    }
    return *m_local;
}

void WindowFiles::close()
{
    QM_ASSERT_MAIN_THREAD();
    std::vector<QCoro::Task<void>> closing;
    if (FileBrowser *second = std::exchange(m_beside, nullptr)) {
        second->setParent(nullptr);
        closing.push_back(closed(second));
    }
    const QHash<Host, FileBrowser *> browsers = std::exchange(m_browsers, {});
    for (FileBrowser *browser : browsers) {
        browser->setParent(nullptr);
        closing.push_back(closed(browser));
    }
    // Taken now, so that a socket entered after the close belongs to no one here.
    const QSet<QString> sockets = std::exchange(m_mine, {});
    endAfter(std::move(closing), QStringList(sockets.cbegin(), sockets.cend()),
             QPointer<WindowFiles>(this));
}

QCoro::Task<void> WindowFiles::endAfter(std::vector<QCoro::Task<void>> closing, QStringList sockets,
                                        QPointer<WindowFiles> window)
{
    for (QCoro::Task<void> &task : closing) {
        try {
            co_await std::move(task);
        } catch (...) {
            // A close that failed has nothing left to wait for.
        }
    }
    for (const QString &socket : std::as_const(sockets))
        end(socket);
    if (window)
        Q_EMIT window->ended();
}

QHash<QString, QString> WindowFiles::logins()
{
    QM_ASSERT_MAIN_THREAD();
    return loginTable();
}

void WindowFiles::end(const QString &socket)
{
    QM_ASSERT_MAIN_THREAD();
    const auto entry = loginTable().constFind(socket);
    if (entry == loginTable().cend())
        return;
    const QString destination = entry.value();
    loginTable().erase(entry);

    // Entered paths were checked to be writable as an option; a path from elsewhere that is
    // not is left alone rather than handed to ssh in a form that names another file.
    const std::optional<QString> path = OpenSSH::pathOption(socket);
    if (!path)
        return;
    const QStringList arguments{QStringLiteral("-O"), QStringLiteral("exit"),
                                QStringLiteral("-o"), QStringLiteral("ControlPath=") + *path,
                                QStringLiteral("--"), destination};
    try {
        // Not awaited, and free of this process: the request still goes out while it quits.
        ProgramRunner::startDetached(OpenSSH::ssh(), arguments);
    } catch (const ProgramRunner::Failure &failure) {
        // Like a request that finds no master: nothing more to do, nothing to report.
        qCDebug(lcFiles).noquote()
            << "Not ending the master at" << socket << ":" << failure.message();
    }
}

void WindowFiles::endAll()
{
    QM_ASSERT_MAIN_THREAD();
    const QList<QString> sockets = loginTable().keys();
    for (const QString &socket : sockets)
        end(socket);
}
