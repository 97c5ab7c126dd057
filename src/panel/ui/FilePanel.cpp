#include "panel/ui/FilePanel.h"

#include "files/BrowserTransfers.h"
#include "files/FileBrowser.h"
#include "files/FileColumns.h"
#include "files/FileListModel.h"
#include "files/FilesSettings.h"
#include "files/LocalBrowser.h"
#include "files/ServerDragData.h"
#include "files/ui/DropBorder.h"
#include "files/ui/FileTable.h"
#include "files/ui/FilterField.h"
#include "files/ui/ProblemLine.h"
#include "files/ui/QuickLook.h"
#include "files/ui/ServerOverlay.h"
#include "kit/ui/SchemePalette.h"
#include "kit/ui/Split.h"
#include "panel/FilePanelState.h"
#include "panel/PanelDrops.h"
#include "panel/PanelFavorites.h"
#include "panel/PanelMarks.h"
#include "panel/PanelRequests.h"
#include "panel/ServerActions.h"
#include "panel/ui/FilterLine.h"
#include "panel/ui/FirstInput.h"
#include "panel/ui/LocalColumn.h"
#include "panel/ui/PanelDialogs.h"
#include "panel/ui/ServerHeader.h"
#include "panel/ui/ServerMenus.h"
#include "panel/ui/UploadDialog.h"
#include "platform/Defaults.h"
#include "platform/NotificationHub.h"
#include "platform/Text.h"
#include "platform/TildePath.h"
#include "remote/RemoteText.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

FilePanel::FilePanel(Inputs inputs, Defaults &settings, PanelViews views, QWidget *parent)
    : QWidget(parent), m_settings(settings),
      m_state(new FilePanelState(std::move(inputs), settings, this)), m_browser(m_state->browser()),
      m_model(m_state->serverModel()), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("filePanel"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_appDark = SchemePalette::isDark(palette());
    m_requests = new PanelRequests(*m_state, settings, m_state->inputs().store, this);
    m_serverColumn = buildServerColumn(views);
    if (m_state->local()) {
        m_localColumn = new LocalColumn(*m_state, *m_requests, settings, this);
        connect(m_localColumn, &LocalColumn::showServerInstead, this,
                &FilePanel::showServerInstead);
        // Drops onto the Local list, with the same border over its column.
        m_localColumn->table()->setFileDrop(m_drops->localDrop());
        (new DropBorder(m_localColumn))->follow(m_localColumn->table()->fileDrop());
    }
    layColumns();
    connect(m_state, &FilePanelState::placementChanged, this, &FilePanel::layColumns);
    connect(m_state, &FilePanelState::focusRequested, this, [this](FilePanelState::Side side) {
        if (side == FilePanelState::Side::Local && m_localColumn && m_localColumn->isVisible())
            m_localColumn->table()->setFocus(Qt::OtherFocusReason);
        else if (side == FilePanelState::Side::Server && m_list->isVisible())
            m_list->setFocus(Qt::OtherFocusReason);
    });
    connect(m_state, &FilePanelState::focusMomentOver, this, [this] {
        if (m_firstInput)
            m_firstInput->deleteLater();
    });
    connect(m_state, &FilePanelState::focusSettled, this, [this] {
        QWidget *focused = QApplication::focusWidget();
        const bool elsewhere = focused && focused->window() == window() && !isAncestorOf(focused);
        if (!elsewhere && m_list->isVisible())
            m_list->setFocus(Qt::OtherFocusReason);
    });
    m_list->installEventFilter(this);
    if (m_localColumn)
        m_localColumn->table()->installEventFilter(this);
    connect(m_state, &FilePanelState::highlightedSelected, this,
            [this](FilePanelState::Side side, const QModelIndex &current) {
                if (side == FilePanelState::Side::Server)
                    m_list->scrollTo(current);
            });
    connect(&m_state->marks(), &PanelMarks::marksChanged, this,
            [this] { m_list->setMarks(m_state->marks().serverMarks()); });
    m_list->setMarks(m_state->marks().serverMarks());
    // Find in the menu bar opens the focused list's filter line, in this panel's own window.
    connect(&NotificationHub::instance(), &NotificationHub::filterFiles, m_state,
            &FilePanelState::filterRequested);
    // The names, confirmations and sheets the panel asks for. "Synchronize…" is answered (and
    // so enabled in the menu bar) only where the synchronize sheet can be opened.
    const bool canSync = views.canSync();
    m_dialogs = new PanelDialogs(*m_requests, std::move(views), this);
    // A window keeps a panel for each of its views; only the one shown answers.
    if (canSync) {
        connect(&NotificationHub::instance(), &NotificationHub::syncFiles, m_state,
                [this](QObject *window) {
                    if (isVisible())
                        m_state->syncRequested(window);
                });
    }

    // Space previews the selected rows; while the preview window shows, it follows the
    // selection. Server rows are previewed through local copies, the latest selection only.
    connect(m_list, &FileTable::previewRows, this, [this](const QSet<QString> &ids) {
        if (QuickLook::shared().isShown())
            QuickLook::toggle({});
        else
            m_state->previewServer(m_state->serverItems(ids, true));
    });
    if (m_localColumn) {
        connect(
            m_localColumn->table(), &FileTable::previewRows, this,
            [this](const QSet<QString> &ids) { QuickLook::toggle(m_state->targets(ids, true)); });
    }
    connect(m_state, &FilePanelState::selected, this, [this](FilePanelState::Side side) {
        if (!QuickLook::shared().isShown())
            return;
        if (side == FilePanelState::Side::Server)
            m_state->previewServer(m_state->serverItems(m_state->selection(side), true));
        else
            QuickLook::show(m_state->targets(m_state->selection(side), true));
    });
    connect(m_state, &FilePanelState::previewReady, this,
            [](const QList<QUrl> &urls) { QuickLook::show(urls); });
}

QWidget *FilePanel::buildServerColumn(const PanelViews &views)
{
    auto *serverColumn = new QWidget(this);
    serverColumn->setObjectName(QStringLiteral("serverColumn"));
    auto *column = new QVBoxLayout(serverColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    Defaults &settings = m_settings;
    const Inputs &inputs = m_state->inputs();

    // The header: the path bar with its buttons and menus; then the lines under it.
    m_favorites = new PanelFavorites(*m_state, *m_requests, inputs.store, this);
    m_header = new ServerHeader(*m_state, *m_requests, *m_favorites, views.canSync(), settings,
                                serverColumn);
    connect(m_header, &ServerHeader::showLocalAgainRequested, this, &FilePanel::showLocalAgain);
    connect(m_header, &ServerHeader::uploadRequested, this, &FilePanel::chooseUploads);
    column->addWidget(m_header);
    // The problem line under the header, which also says how the last download ended.
    m_problem = new ProblemLine(serverColumn);
    column->addWidget(m_problem);
    m_userNotice = new ProblemLine(serverColumn);
    m_userNotice->setObjectName(QStringLiteral("userNotice"));
    column->addWidget(m_userNotice);
    connect(m_userNotice, &ProblemLine::dismissed, m_state, &FilePanelState::dismissUserNotice);
    connect(m_state, &FilePanelState::userNoticeChanged, this, [this] {
        m_userNotice->setLine(m_state->userNotice(),
                              QStringLiteral("person.crop.circle.badge.exclamationmark"));
    });
    m_userNotice->setLine(m_state->userNotice(),
                          QStringLiteral("person.crop.circle.badge.exclamationmark"));
    column->addWidget(filterLine(*m_state, PanelSide::Server, serverColumn));

    // The list, with the state of the login over it while it is not ready.
    m_list = new FileTable(m_model, serverColumn);
    m_list->setObjectName(QStringLiteral("serverList"));
    m_list->setDragProvider([this](const QList<RemoteFile> &rows) -> std::unique_ptr<QMimeData> {
        if (!m_browser)
            return nullptr;
        return std::make_unique<ServerDragData>(*m_browser, rows);
    });
    m_list->setColumns(settings.get(Settings::FilesColumnsServer));
    settings.onChange(Settings::FilesColumnsServer, this,
                      [this] { m_list->setColumns(m_settings.get(Settings::FilesColumnsServer)); });
    connect(m_list, &FileTable::columnsChanged, this, [this](const QByteArray &layout) {
        FileColumns::store(m_settings, Settings::FilesColumnsServer, layout);
    });
    connect(m_list, &FileTable::go, this, [this](bool back) {
        if (m_browser)
            m_browser->go(back);
    });
    m_list->setFrameShape(QFrame::NoFrame);
    m_fade = new QGraphicsOpacityEffect(m_list);
    m_fade->setOpacity(0.6);
    m_fade->setEnabled(false);
    m_list->setGraphicsEffect(m_fade);
    column->addWidget(m_list, 1);
    const QPointer<FilePanelState> state(m_state);
    m_overlay = new ServerOverlay(
        m_browser, inputs.store,
        [state]() -> std::optional<QString> { return state ? state->firstFolder() : std::nullopt; },
        m_list);

    // The rows' menus, keys and actions.
    m_actions = new ServerActions(*m_state, *m_requests, settings, views.editor(), this);
    new ServerMenus(*m_actions, m_list);
    connect(m_actions, &ServerActions::uploadsWanted, this, &FilePanel::chooseUploads);
    connect(m_header, &ServerHeader::downloadRequested, this,
            [this] { m_actions->download(m_state->selection(FilePanelState::Side::Server)); });

    // The transfers line at the bottom, cut to the panel's width.
    m_transfers = new QLabel(serverColumn);
    m_transfers->setObjectName(QStringLiteral("transfersLine"));
    m_transfers->setTextFormat(Qt::PlainText);
    m_transfers->setContentsMargins(8, 2, 8, 2);
    m_transfers->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_transfers->installEventFilter(this);
    m_transfers->hide();
    column->addWidget(m_transfers);

    // The transfers drawer and the header's Transfers button, where the window's views make
    // them; the line above stands in for them where they do not.
    if (m_browser) {
        const PanelViews::Transfers made = views.transfers(*m_browser, settings, serverColumn);
        if (made.drawer) {
            m_drawer = made.drawer;
            column->addWidget(made.drawer);
        }
        if (made.button)
            m_header->setTransfersButton(made.button);
    }

    // Drops onto the server list; the border marks a drop onto the list itself.
    m_drops = new PanelDrops(m_browser, m_state->local(), this);
    m_list->setFileDrop(m_drops->serverDrop());
    (new DropBorder(serverColumn))->follow(m_list->fileDrop());

    connect(m_problem, &ProblemLine::dismissed, this, [this] {
        if (!m_browser)
            return;
        if (m_browser->problem())
            m_browser->setProblem(std::nullopt);
        else
            m_browser->setNotice(std::nullopt);
    });
    if (m_browser) {
        connect(m_browser, &FileBrowser::problemChanged, this, &FilePanel::showProblem);
        connect(m_browser, &FileBrowser::noticeChanged, this, &FilePanel::showProblem);
        connect(m_browser, &FileBrowser::loadingChanged, this, &FilePanel::showLoading);
        connect(m_browser, &QObject::destroyed, this, &FilePanel::showTransfers);
        if (FileTransfers *transfers = m_browser->services().transfers(*m_browser))
            connect(transfers, &FileTransfers::statusChanged, this, &FilePanel::showTransfers);
    }
    showLoading();
    showProblem();
    showTransfers();
    return serverColumn;
}

FilePanel::~FilePanel() = default;

const FilePanel::Inputs &FilePanel::inputs() const
{
    return m_state->inputs();
}

QToolButton *FilePanel::refreshButton() const
{
    return m_header->refreshButton();
}

QLabel *FilePanel::problemLabel() const
{
    return m_problem->textLabel();
}

QToolButton *FilePanel::dismissProblemButton() const
{
    return m_problem->dismissButton();
}

QWidget *FilePanel::problemBar() const
{
    return m_problem;
}

void FilePanel::layColumns()
{
    const Settings::LocalFiles place =
        m_localColumn ? m_state->placement() : Settings::LocalFiles::Off;
    // The columns leave the split before it goes.
    m_layout->removeWidget(m_serverColumn);
    if (m_split) {
        m_serverColumn->setParent(this);
        m_localColumn->setParent(this);
        delete m_split;
        m_split = nullptr;
    }
    if (place == Settings::LocalFiles::Side || place == Settings::LocalFiles::Above) {
        const bool side = place == Settings::LocalFiles::Side;
        m_split = new Split(side ? Qt::Horizontal : Qt::Vertical, m_localColumn, m_serverColumn,
                            side ? 220 : 140, side ? 240 : 160, m_settings,
                            Settings::FilesLocalShare, 0.5, this);
        m_localColumn->show();
        m_serverColumn->show();
        m_layout->addWidget(m_split);
        m_split->show();
        setMinimumWidth(side ? 460 : 240);
    } else {
        if (m_localColumn)
            m_localColumn->hide();
        m_layout->addWidget(m_serverColumn);
        m_serverColumn->show();
        setMinimumWidth(240);
    }
    updateGeometry();
}

QSize FilePanel::sizeHint() const
{
    const bool side = m_split && m_state->placement() == Settings::LocalFiles::Side;
    return {side ? 640 : 320, QWidget::sizeHint().height()};
}

void FilePanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        m_appDark = SchemePalette::isDark(palette());
}

FileBrowser *FilePanel::browser() const
{
    return m_browser;
}

void FilePanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each time it appears: the state starts what must start once only once.
    if (!event->spontaneous()) {
        m_state->start();
        // The user's first key or click in the window before the list takes the keyboard
        // leaves the keyboard where they put it: typed keys never change their widget midway.
        if (m_state->focusSettling() && !m_firstInput) {
            m_firstInput = new FirstInput(this);
            connect(m_firstInput, &FirstInput::pressed, m_state, &FilePanelState::userActed);
        }
    }
}

void FilePanel::chooseUploads()
{
    LocalBrowser *local = m_state->inputs().local;
    auto *dialog = new UploadDialog(local ? local->folder() : QDir::homePath(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        // Into the folder shown when the choice is made.
        if (m_browser && !dialog->chosen().isEmpty()) {
            if (FileTransfers *transfers = transfersOrRefuse(*m_browser))
                transfers->upload(dialog->chosen(), std::nullopt);
        }
    });
    dialog->open();
}

void FilePanel::showLoading()
{
    const bool loading = m_browser && m_browser->loading();
    // An empty list is not called empty while its listing is under way; the rows shown fade
    // while the new ones come.
    m_list->setLoading(loading);
    m_fade->setEnabled(loading);
}

void FilePanel::showProblem()
{
    const std::optional<QString> problem =
        m_browser ? m_browser->problem() : std::optional<QString>();
    // A notice shows only while there is no problem to show.
    const std::optional<QString> notice =
        m_browser && !problem ? m_browser->notice() : std::optional<QString>();
    m_problem->setLine(problem ? problem : notice, problem
                                                       ? QStringLiteral("exclamationmark.triangle")
                                                       : QStringLiteral("checkmark.circle"));
}

QString FilePanel::transfersLine(const FileTransfers::Status &status)
{
    QStringList parts;
    if (status.pending > 0)
        parts << tr("%n transfer(s) waiting or going", nullptr, status.pending);
    if (status.running) {
        // Not 100 % before it has ended.
        const double done = status.fraction > 0 ? std::min(status.fraction, 1.0) : 0.0;
        parts << tr("“%1”, %2 % done").arg(*status.running, QString::number(int(done * 100)));
    }
    if (status.stopped > 0)
        parts << tr("%n transfer(s) stopped", nullptr, status.stopped);
    if (status.failure)
        parts << tr("Failed: %1").arg(*status.failure);
    // Names come from the server and from the user's disk.
    return Text::oneLine(RemoteText::shown(parts.join(QStringLiteral(" · "))));
}

void FilePanel::showTransfers()
{
    FileTransfers *transfers = m_browser ? m_browser->services().transfers(*m_browser) : nullptr;
    m_transfersLine = transfers && !m_drawer ? transfersLine(transfers->status()) : QString();
    m_transfers->setToolTip(Text::literalToolTip(m_transfersLine));
    const bool appears = !m_transfersLine.isEmpty() && m_transfers->isHidden();
    m_transfers->setVisible(!m_transfersLine.isEmpty());
    // A line that appears is cut to the width the layout gives it now, not later.
    if (appears && layout())
        layout()->activate();
    elideTransfers();
}

void FilePanel::elideTransfers()
{
    m_transfers->setText(m_transfers->fontMetrics().elidedText(
        m_transfersLine, Qt::ElideRight, m_transfers->contentsRect().width()));
}

bool FilePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_transfers && event->type() == QEvent::Resize) {
        elideTransfers();
        return false;
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const bool local = m_localColumn && watched == m_localColumn->table();
        if (local || watched == m_list) {
            // A menu or another window taking the keyboard for a while leaves the list
            // focused; anywhere else in the window it is not.
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            if (event->type() == QEvent::FocusIn)
                m_state->setFocus(local ? FilePanelState::Side::Local
                                        : FilePanelState::Side::Server);
            else if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                m_state->setFocus(std::nullopt);
        }
    }
    return QWidget::eventFilter(watched, event);
}
