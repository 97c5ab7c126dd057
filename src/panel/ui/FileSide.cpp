#include "panel/ui/FileSide.h"

#include "files/FilesSettings.h"
#include "files/ListPair.h"
#include "files/WindowFiles.h"
#include "kit/ui/Split.h"
#include "panel/FilePanelState.h"
#include "panel/PanelCoupling.h"
#include "panel/ui/FilePanel.h"

#include <QVBoxLayout>

namespace {
// The least width of each of two server lists side by side.
constexpr int MinimumServerList = 240;
} // namespace

FileSide::FileSide(Kind kind, WindowFiles &files, Defaults &settings, Inputs inputs,
                   QWidget *parent)
    : QWidget(parent), m_kind(kind), m_files(files), m_settings(settings),
      m_inputs(std::move(inputs)), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

FileSide::~FileSide() = default;

void FileSide::setServers(const Host &server, const std::optional<Host> &second)
{
    const std::optional<Host> beside = m_kind == Kind::InPlaceOfTerminal ? second : std::nullopt;
    // A panel keeps its state while its server's record stays the same.
    if (m_content && m_server == server && m_second == beside)
        return;
    m_server = server;
    m_second = beside;
    FilePanel *panel = nullptr;
    FilePanel *secondPanel = nullptr;
    Split *split = nullptr;
    QWidget *content = nullptr;
    if (!beside) {
        panel = serverPanel(server, m_kind == Kind::InPlaceOfTerminal, nullptr);
        content = panel;
    } else {
        secondPanel = besideServerPanel(*beside, m_files.browser(server));
        panel = serverPanel(server, false, m_files.besideBrowser(*beside));
        split = new Split(Qt::Horizontal, secondPanel, panel, MinimumServerList, MinimumServerList,
                          m_settings, Settings::FilesServersShare, 0.5);
        content = split;
    }
    if (m_content) {
        m_layout->removeWidget(m_content);
        // Later, not now: the panel whose button asked for this may be the one going.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    m_panel = panel;
    m_secondPanel = secondPanel;
    m_split = split;
    m_layout->addWidget(content);
    PanelCoupling &coupling = panel->state().coupling();
    connect(&coupling, &PanelCoupling::focusedListsChanged, this, &FileSide::listsChanged);
    connect(&panel->state(), &FilePanelState::canSyncChanged, this, &FileSide::listsChanged);
    Q_EMIT listsChanged();
}

void FileSide::terminalChanged()
{
    // The second server's panel shows no terminal's user or folder: the terminal is the first
    // server's.
    if (!m_panel)
        return;
    if (m_inputs.terminalUser)
        m_panel->state().setTerminalUser(m_inputs.terminalUser());
    m_panel->state().terminalChanged();
}

void FileSide::clear()
{
    delete m_content;
    m_content = nullptr;
    m_panel = nullptr;
    m_secondPanel = nullptr;
    m_split = nullptr;
    m_server.reset();
    m_second.reset();
    Q_EMIT listsChanged();
}

FilePanel *FileSide::serverPanel(const Host &host, bool local, FileBrowser *beside)
{
    FilePanel::Inputs inputs;
    inputs.browser = m_files.browser(host);
    inputs.local = &m_files.local();
    inputs.pair = &m_files.pair();
    inputs.showLocal = local;
    inputs.terminalFolder = m_inputs.terminalFolder;
    if (m_inputs.terminalUser)
        inputs.terminalUser = m_inputs.terminalUser();
    if (host.id == m_inputs.sessionHost) {
        inputs.startFolder = m_inputs.startFolder;
        inputs.startLocalFolder = m_inputs.startLocalFolder;
    }
    inputs.beside = beside;
    inputs.window = m_inputs.window;
    inputs.store = m_inputs.store;
    auto *panel = new FilePanel(std::move(inputs), m_settings, m_inputs.views);
    if (local)
        connect(panel, &FilePanel::showServerInstead, this, &FileSide::showServerInstead);
    return panel;
}

FilePanel *FileSide::besideServerPanel(const Host &host, FileBrowser *beside)
{
    FilePanel::Inputs inputs;
    inputs.browser = m_files.besideBrowser(host);
    inputs.local = &m_files.local();
    inputs.pair = &m_files.pair();
    inputs.showLocal = false;
    // The terminal is the first server's: this panel has no terminal's folder to go to.
    inputs.secondServer = true;
    inputs.beside = beside;
    inputs.window = m_inputs.window;
    inputs.store = m_inputs.store;
    auto *panel = new FilePanel(std::move(inputs), m_settings, m_inputs.views);
    connect(panel, &FilePanel::showLocalAgain, this, &FileSide::giveBackToLocal);
    return panel;
}

void FileSide::giveBackToLocal()
{
    // The window takes the second server away first (its panels are made anew), then its
    // pairing and browser go.
    Q_EMIT showLocalAgain();
    m_files.pair().reset();
    if (m_files.beside())
        m_files.closeBeside();
}
