/*
 * A panel that shows one server's file browser: a toolbar, a stack that swaps the file list for
 * the state of the login, a problem line and a transfers line. The widgets hold no state of their
 * own about the server: the browser's signals run the show methods, which read the browser again
 * and redraw, and clicks go back to the browser as calls. The login begins when the panel is first
 * shown, with a cancellation token shared between panels of the same browser, and the last such
 * panel to go cancels it. The browser may go away before the panel, so the methods test it before
 * use. Local files dropped on the list are uploaded through an event filter on its viewport.
 */
#include "files/ui/FilePanel.h"

#include "files/FileBrowser.h"
#include "files/FileColumns.h"
#include "files/FileListModel.h"
#include "files/LocalBrowser.h"
#include "files/RemoteText.h"
#include "files/ServerDragData.h"
#include "files/ui/FileTable.h"
#include "platform/Cancellation.h"
#include "platform/Defaults.h"
#include "platform/OwnMimeData.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "platform/TildePath.h"

#include <QApplication>
#include <QCoroTask>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The start of each browser, shared by the panels that show it: a panel that goes away does
// not stop a login another panel of the same browser is waiting for.
QHash<QUuid, std::weak_ptr<Cancellation>> &startCancellations()
{
    // Weak pointers, so the table itself keeps no token alive. A token lives as long as a panel or
    // a running start holds it, and after that lock() gives null and start() makes a new one.
    static QHash<QUuid, std::weak_ptr<Cancellation>> table;
    return table;
}

// The panels now alive: the constructor appends and the destructor removes. The destructor
// searches the list for another panel that holds the same token.
QList<FilePanel *> &livePanels()
{
    static QList<FilePanel *> panels;
    return panels;
}

// The parameters are taken by value because they must live in the coroutine's frame after the
// caller has returned. The shared pointer in the frame keeps the raw pointer given to startOnce
// valid until that call has finished, even when the panels holding the token are gone.
QCoro::Task<void> startBrowser(QPointer<FileBrowser> browser,
                               std::function<std::optional<QString>()> folder,
                               std::shared_ptr<Cancellation> cancellation)
{
    if (browser)
        co_await browser->startOnce(std::move(folder), cancellation.get());
}

// Takes its arguments by value for the same reason as startBrowser: the caller's folder string is
// gone by the time a suspended opening goes on.
QCoro::Task<void> openFolder(QPointer<FileBrowser> browser, QString folder)
{
    if (browser)
        co_await browser->open(std::move(folder), false, true);
}

// The folder holding path; none for the root.
std::optional<QString> parentFolder(const QString &path)
{
    // For "/a/b/" the loop leaves "/a/b", the last slash is at 2 and the result is "/a". For "/a"
    // the slash is at 0 and the result is "/". A name without a slash has no parent here.
    if (path.isEmpty() || path == QLatin1String("/"))
        return std::nullopt;
    QString trimmed = path;
    // Stops at one character, so that a path of slashes alone ends as "/" and not as an empty
    // string.
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return std::nullopt;
    // With the slash at 0, left(0) would be empty, so the root is spelled out.
    return slash == 0 ? QStringLiteral("/") : trimmed.left(slash);
}

// The local files a drag carries; none when it carries anything else. Our own drags are not
// read here: a drag of server rows offers its files, and reading them would download them,
// only to upload them to a server again.
QStringList localFiles(const QMimeData *data)
{
    if (!data || OwnMimeData::isOwn(data) || !data->hasUrls())
        return {};
    QStringList paths;
    const QList<QUrl> urls = data->urls();
    for (const QUrl &url : urls) {
        // One address that is not a local file rejects the whole drag: a file and a web link
        // together give an empty list, not an upload of half of what was dragged.
        if (!url.isLocalFile() || url.toLocalFile().isEmpty())
            return {};
        paths.append(url.toLocalFile());
    }
    return paths;
}

// The parent must not be null: its style gives the icon, and it owns the button.
QToolButton *toolButton(QStyle::StandardPixmap icon, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// The browser and the model are made from m_inputs, since the parameter has been moved from by
// then. Members are initialised in the order of their declaration, so m_inputs must stay declared
// before both.
FilePanel::FilePanel(Inputs inputs, Defaults &settings, QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_settings(settings),
      m_browser(m_inputs.browser), m_model(new FileListModel(m_inputs.browser, this))
{
    // Applied once by hand for the values already set; the handler after it covers later changes
    // and ends with the panel, which is its context.
    showListSettings();
    settings.onChange({Settings::FilesHiddenServer, Settings::FilesFoldersFirstServer}, this,
                      [this] { showListSettings(); });
    livePanels().append(this);
    setObjectName(QStringLiteral("filePanel"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    if (m_inputs.showLocal && m_inputs.local) {
        // The local folder, until the local list takes this place.
        m_local = new QLabel(this);
        m_local->setObjectName(QStringLiteral("localFolder"));
        m_local->setTextFormat(Qt::PlainText);
        m_local->setContentsMargins(8, 4, 8, 4);
        m_local->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(m_local);
        connect(m_inputs.local, &LocalBrowser::folderChanged, this, &FilePanel::showLocal);
    }

    // The toolbar row: navigation, the path, a busy sign.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("filePanelBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    m_back = toolButton(QStyle::SP_ArrowBack, tr("Back"), bar);
    m_forward = toolButton(QStyle::SP_ArrowForward, tr("Forward"), bar);
    m_up = toolButton(QStyle::SP_ArrowUp, tr("Enclosing Folder"), bar);
    m_refresh = toolButton(QStyle::SP_BrowserReload, tr("Refresh"), bar);
    m_path = new QLabel(bar);
    m_path->setObjectName(QStringLiteral("filePath"));
    m_path->setTextFormat(Qt::PlainText);
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Ignored takes the text's length out of the layout, so a long path does not force the panel
    // wider; the stretch given to the label below hands it the room that is left.
    m_path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_busy = new QProgressBar(bar);
    // An empty range makes the bar show endless movement instead of a percentage.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedSize(48, 8);
    m_busy->hide();
    row->addWidget(m_back);
    row->addWidget(m_forward);
    row->addWidget(m_up);
    row->addWidget(m_refresh);
    row->addSpacing(4);
    row->addWidget(m_path, 1);
    row->addWidget(m_busy);
    if (m_inputs.secondServer) {
        auto *again = new QToolButton(bar);
        again->setObjectName(QStringLiteral("showLocalAgain"));
        again->setText(tr("Show This Computer Here Again"));
        again->setAutoRaise(true);
        connect(again, &QToolButton::clicked, this, &FilePanel::showLocalAgain);
        row->addWidget(again);
    }
    column->addWidget(bar);

    // The list, or the state of the login in its place.
    m_pages = new QStackedWidget(this);
    m_statusPage = new QWidget(m_pages);
    auto *statusColumn = new QVBoxLayout(m_statusPage);
    statusColumn->addStretch(1);
    m_statusText = new QLabel(m_statusPage);
    m_statusText->setObjectName(QStringLiteral("fileStatus"));
    m_statusText->setTextFormat(Qt::PlainText);
    m_statusText->setWordWrap(true);
    m_statusText->setAlignment(Qt::AlignCenter);
    m_statusText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_tryAgain = new QPushButton(tr("Try Again"), m_statusPage);
    statusColumn->addWidget(m_statusText);
    statusColumn->addWidget(m_tryAgain, 0, Qt::AlignHCenter);
    statusColumn->addStretch(1);

    m_list = new FileTable(m_model, m_pages);
    m_list->setObjectName(QStringLiteral("serverList"));
    // Asked for the data when rows are dragged. Without a browser it gives null, as there is
    // nothing left to fetch the files from.
    m_list->setDragProvider([this](const QList<RemoteFile> &rows) -> std::unique_ptr<QMimeData> {
        if (!m_browser)
            return nullptr;
        return m_browser->itemProvider(rows);
    });
    m_list->setColumns(settings.get(Settings::FilesColumnsServer));
    // Together with the store below this runs both ways: a layout changed in the list goes to the
    // settings, and a changed setting comes back to the list.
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
    m_pages->addWidget(m_statusPage);
    m_pages->addWidget(m_list);
    column->addWidget(m_pages, 1);

    // The problem line under the list, which also says how the last download ended.
    m_problemBar = new QWidget(this);
    m_problemBar->setObjectName(QStringLiteral("problemBar"));
    auto *problemRow = new QHBoxLayout(m_problemBar);
    problemRow->setContentsMargins(8, 2, 2, 2);
    m_problemText = new QLabel(m_problemBar);
    m_problemText->setTextFormat(Qt::PlainText);
    m_problemText->setWordWrap(true);
    m_problemText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_dismissProblem = toolButton(QStyle::SP_DialogCloseButton, tr("Dismiss"), m_problemBar);
    m_problemIcon = new QLabel(m_problemBar);
    problemRow->addWidget(m_problemIcon);
    problemRow->addWidget(m_problemText, 1);
    problemRow->addWidget(m_dismissProblem);
    m_problemBar->hide();
    column->addWidget(m_problemBar);

    // The transfers line at the bottom, cut to the panel's width.
    m_transfers = new QLabel(this);
    m_transfers->setObjectName(QStringLiteral("transfersLine"));
    m_transfers->setTextFormat(Qt::PlainText);
    m_transfers->setContentsMargins(8, 2, 8, 2);
    // The label's text is cut to its width, so its width must not follow its text; otherwise each
    // cut would ask the layout for another size.
    m_transfers->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The filter sees the label's resizes and cuts the line again. It must be installed after
    // m_list is made, because eventFilter uses m_list for the events it does not take at once.
    m_transfers->installEventFilter(this);
    m_transfers->hide();
    column->addWidget(m_transfers);

    // Local files from a file manager.
    m_list->viewport()->setAcceptDrops(true);
    // Drag events of a scroll area arrive at its viewport, and a filter there gets them before the
    // view's own handling does.
    m_list->viewport()->installEventFilter(this);

    connect(m_back, &QToolButton::clicked, this, [this] {
        if (m_browser)
            m_browser->go(true);
    });
    connect(m_forward, &QToolButton::clicked, this, [this] {
        if (m_browser)
            m_browser->go(false);
    });
    connect(m_up, &QToolButton::clicked, this, &FilePanel::goUp);
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (m_browser)
            m_browser->refresh();
    });
    connect(m_tryAgain, &QPushButton::clicked, this, &FilePanel::tryAgain);
    connect(m_dismissProblem, &QToolButton::clicked, this, [this] {
        if (!m_browser)
            return;
        // Clears what the bar is showing. With a problem and a notice both set, the first click
        // removes the problem, the notice then takes its place, and a second click removes the
        // notice.
        if (m_browser->problem())
            m_browser->setProblem(std::nullopt);
        else
            m_browser->setNotice(std::nullopt);
    });
    connect(m_list, &FileTable::primaryRows, this, [this](const QSet<QString> &ids) {
        // One row opens (a folder) or takes its double-click action (a file); of several,
        // each file does, since several folders cannot all be the one shown.
        if (ids.size() == 1) {
            activate(m_model->indexOf(*ids.begin()));
            return;
        }
        // Goes through the model's rows and not through the set, which has no order, so the files
        // are taken in the order of the rows.
        for (const RemoteFile &row : m_model->rows()) {
            if (ids.contains(row.id()) && !row.leadsToFolder())
                activate(m_model->indexOf(row.id()));
        }
    });

    if (m_browser) {
        connect(m_browser, &FileBrowser::statusChanged, this, &FilePanel::showStatus);
        connect(m_browser, &FileBrowser::pathChanged, this, &FilePanel::showPath);
        connect(m_browser, &FileBrowser::problemChanged, this, &FilePanel::showProblem);
        connect(m_browser, &FileBrowser::noticeChanged, this, &FilePanel::showProblem);
        connect(m_browser, &FileBrowser::loadingChanged, this, [this] {
            m_busy->setVisible(m_browser && m_browser->loading());
            // An empty list is not called empty while its listing is under way.
            m_list->setLoading(m_browser && m_browser->loading());
            // Back and Forward take their new history once the opening has answered.
            QMetaObject::invokeMethod(this, &FilePanel::showHistory, Qt::QueuedConnection);
        });
        connect(m_browser, &FileBrowser::highlightedChanged, this, &FilePanel::showHighlighted);
        // A QPointer already reads null when destroyed is emitted, so showStatus takes its branch
        // without a browser and says that the connection has closed, and showTransfers empties its
        // line.
        connect(m_browser, &QObject::destroyed, this, &FilePanel::showStatus);
        connect(m_browser, &QObject::destroyed, this, &FilePanel::showTransfers);
        if (FileTransfers *transfers = m_browser->transfers())
            connect(transfers, &FileTransfers::statusChanged, this, &FilePanel::showTransfers);
    }
    // The signals tell of changes from here on, so the present state is shown once by hand; the
    // browser may have been logged in long before this panel was made.
    m_list->setLoading(m_browser && m_browser->loading());
    showStatus();
    showPath();
    showProblem();
    showHistory();
    showLocal();
    showTransfers();
}

// The panel must leave the list before the search, or it would find its own token there and never
// cancel. With two panels on one browser the first to go finds the other and returns; the second
// finds none and cancels. A panel that was never started has no token and touches nothing.
FilePanel::~FilePanel()
{
    livePanels().removeAll(this);
    if (!m_startCancellation)
        return;
    // The login goes on while another panel shows the same browser.
    for (const FilePanel *other : livePanels()) {
        if (other->m_startCancellation == m_startCancellation)
            return;
    }
    m_startCancellation->cancel();
}

FileBrowser *FilePanel::browser() const
{
    return m_browser;
}

// A folder given for this panel wins over the setting; the terminal's folder counts only when the
// setting asks for it and there is a way to ask the terminal. With none the choice is left to the
// browser. It is called through a callback, so the setting is read at that time and not when the
// panel is made.
std::optional<QString> FilePanel::firstFolder() const
{
    if (m_inputs.startFolder)
        return m_inputs.startFolder;
    if (m_settings.get(Settings::FilesStart) == Settings::FilesStartIn::Terminal &&
        m_inputs.terminalFolder)
        return m_inputs.terminalFolder();
    return std::nullopt;
}

// A panel that is never shown starts no login. Later shows, such as after a tab change, find
// m_started set and do nothing more.
void FilePanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_started)
        start();
}

void FilePanel::start()
{
    m_started = true;
    if (m_inputs.local && m_inputs.startLocalFolder)
        m_inputs.local->setFolder(TildePath::expand(*m_inputs.startLocalFolder));
    if (!m_browser)
        return;
    // For a browser not seen before, the lookup inserts an empty weak pointer, which locks to
    // null. It is held by reference, so the assignment below stores the new token in the table.
    std::weak_ptr<Cancellation> &shared = startCancellations()[m_browser->id()];
    std::shared_ptr<Cancellation> cancellation = shared.lock();
    // A cancelled token can still be alive: the last panel cancelled it, but the start it belonged
    // to has not ended yet and holds it. Sharing it would give the new login a token that is
    // already cancelled.
    if (!cancellation || cancellation->isCancelled()) {
        cancellation = std::make_shared<Cancellation>();
        shared = cancellation;
    }
    // The panel's own strong reference: it keeps the token in the table findable for later panels
    // and is what the destructor compares and cancels.
    m_startCancellation = cancellation;
    // The callback may be asked after the panel has gone, while another panel waits for the same
    // login; it then gives no folder instead of reaching a deleted panel.
    const QPointer<FilePanel> self(this);
    startBrowser(
        m_browser,
        [self]() -> std::optional<QString> { return self ? self->firstFolder() : std::nullopt; },
        cancellation);
}

void FilePanel::tryAgain()
{
    if (!m_browser)
        return;
    // Guarded as in start(), because the new attempt too can outlive the panel.
    const QPointer<FilePanel> self(this);
    m_browser->start(
        [self]() -> std::optional<QString> { return self ? self->firstFolder() : std::nullopt; });
}

void FilePanel::goUp()
{
    if (!m_browser)
        return;
    // At the root and for an empty path there is no parent and nothing happens; showPath disables
    // the button by the same test.
    if (const std::optional<QString> up = parentFolder(m_browser->path()))
        openFolder(m_browser, *up);
}

// An invalid index, as from an id whose row is no longer in the model, is ignored.
void FilePanel::activate(const QModelIndex &index)
{
    if (!m_browser || !index.isValid())
        return;
    const RemoteFile file = m_model->file(index);
    // The callback captures the settings and not the panel, so it does not depend on the panel
    // being alive when it is called; the settings must be. It gives a folder only when
    // double-click is set to download, and reads both settings at the time of the call.
    Defaults *settings = &m_settings;
    m_browser->open(file, [settings]() -> std::optional<QString> {
        if (settings->get(Settings::FilesDoubleClick) != Settings::DoubleClick::Download)
            return std::nullopt;
        return TildePath::expand(settings->get(Settings::FilesDownloadFolder));
    });
}

// Picks the page: the list when ready, otherwise the status text, with Try Again offered only
// after a failure. It also refreshes the path and the history, because their buttons depend on the
// status too.
void FilePanel::showStatus()
{
    if (!m_browser) {
        m_statusText->setText(tr("The connection has closed."));
        m_tryAgain->hide();
        m_pages->setCurrentWidget(m_statusPage);
        return;
    }
    const FileBrowser::Status status = m_browser->status();
    switch (status.kind()) {
    case FileBrowser::Status::Kind::Ready:
        m_pages->setCurrentWidget(m_list);
        break;
    case FileBrowser::Status::Kind::Connecting: {
        const Host &server = m_browser->host();
        // A server without a name is shown by its address.
        m_statusText->setText(
            tr("Connecting to %1…").arg(server.name.isEmpty() ? server.address : server.name));
        m_tryAgain->hide();
        m_pages->setCurrentWidget(m_statusPage);
        break;
    }
    case FileBrowser::Status::Kind::Failed:
        m_statusText->setText(status.message());
        m_tryAgain->show();
        m_pages->setCurrentWidget(m_statusPage);
        break;
    }
    const bool ready = status.kind() == FileBrowser::Status::Kind::Ready;
    m_refresh->setEnabled(ready);
    showPath();
    showHistory();
}

void FilePanel::showPath()
{
    const QString path = m_browser ? m_browser->path() : QString();
    m_path->setText(path);
    // The label is set to plain text, but a tool tip has no such setting and Qt reads text that
    // looks like HTML as rich text, so the path goes through literalToolTip first.
    m_path->setToolTip(Text::literalToolTip(path));
    const bool ready = m_browser && m_browser->status() == FileBrowser::Status::ready();
    m_up->setEnabled(ready && parentFolder(path).has_value());
    showHistory();
}

void FilePanel::showHistory()
{
    const bool ready = m_browser && m_browser->status() == FileBrowser::Status::ready();
    // When there is no browser, ready is false and the history is not read.
    m_back->setEnabled(ready && !m_browser->history().earlier.isEmpty());
    m_forward->setEnabled(ready && !m_browser->history().later.isEmpty());
}

void FilePanel::showProblem()
{
    const std::optional<QString> problem =
        m_browser ? m_browser->problem() : std::optional<QString>();
    // A notice shows only while there is no problem to show.
    const std::optional<QString> notice =
        m_browser && !problem ? m_browser->notice() : std::optional<QString>();
    // The problem's text if there is one, else the notice's, else empty; the icon and the bar's
    // visibility follow the same choice.
    m_problemText->setText(problem.value_or(notice.value_or(QString())));
    m_problemIcon->setPixmap(style()
                                 ->standardIcon(problem ? QStyle::SP_MessageBoxWarning
                                                        : QStyle::SP_MessageBoxInformation)
                                 .pixmap(16, 16));
    m_problemBar->setVisible(problem || notice);
}

void FilePanel::showLocal()
{
    if (!m_local || !m_inputs.local)
        return;
    const QString folder = m_inputs.local->folder();
    // The label shows the short form of the folder, the tool tip the whole of it.
    m_local->setText(tr("Local: %1").arg(TildePath::abbreviate(folder)));
    m_local->setToolTip(Text::literalToolTip(folder));
}

void FilePanel::showListSettings()
{
    m_model->setShowHidden(m_settings.get(Settings::FilesHiddenServer));
    m_model->setFoldersFirst(m_settings.get(Settings::FilesFoldersFirstServer));
}

// Selects the rows the browser names and scrolls to the first of them. The model must be updated
// before the ids are looked up, or rows of the new listing would not be found.
void FilePanel::showHighlighted()
{
    if (!m_browser)
        return;
    // The rows come with the listing announced just before.
    m_model->update();
    QItemSelection selection;
    QModelIndex first;
    for (const QString &id : m_browser->highlighted()) {
        const QModelIndex index = m_model->indexOf(id);
        // An id without a row in the model is skipped, and the others are still selected.
        if (!index.isValid())
            continue;
        selection.select(index, index);
        if (!first.isValid())
            first = index;
    }
    QItemSelectionModel *selected = m_model->selectionModel();
    // Replaces the old selection, so when no id was found it is cleared. Rows widens the single
    // cell gathered for each id to its whole row.
    selected->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (first.isValid()) {
        // NoUpdate moves the current row without touching the selection just made; a selecting
        // flag here could reduce several rows to one.
        selected->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        m_list->scrollTo(first);
    }
}

// Joins the parts that apply, so a status with nothing to tell gives an empty string, which
// showTransfers takes as the sign to hide the line. With 2 pending and "a.txt" running at 0.456,
// the second part reads “a.txt”, 45 % done.
QString FilePanel::transfersLine(const FileTransfers::Status &status)
{
    QStringList parts;
    if (status.pending > 0)
        parts << tr("%n transfer(s) waiting or going", nullptr, status.pending);
    if (status.running) {
        // Not 100 % before it has ended.
        const double done = status.fraction > 0 ? std::min(status.fraction, 1.0) : 0.0;
        // Both values go into one arg call, which replaces them in a single pass: a file name that
        // contains "%2" stays as it is. The conversion to int drops the fraction, so 0.999 shows
        // as 99 and not as 100.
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
    FileTransfers *transfers = m_browser ? m_browser->transfers() : nullptr;
    m_transfersLine = transfers ? transfersLine(transfers->status()) : QString();
    m_transfers->setToolTip(Text::literalToolTip(m_transfersLine));
    // Must be read before setVisible changes it. isHidden tells whether the label itself was
    // hidden, while isVisible would also be false when just the panel is not on screen.
    const bool appears = !m_transfersLine.isEmpty() && m_transfers->isHidden();
    m_transfers->setVisible(!m_transfersLine.isEmpty());
    // A line that appears is cut to the width the layout gives it now, not later.
    if (appears && layout())
        layout()->activate();
    elideTransfers();
}

// Cuts from the full line kept in m_transfersLine and not from the label's text, which may be cut
// already; so a panel made wider shows more of the line again. contentsRect leaves out the label's
// margins.
void FilePanel::elideTransfers()
{
    m_transfers->setText(m_transfers->fontMetrics().elidedText(
        m_transfersLine, Qt::ElideRight, m_transfers->contentsRect().width()));
}

// Returns true when the files were handed to the browser for upload, which the caller uses to
// accept or refuse the drop. The point is in the viewport's coordinates, as indexAt expects.
bool FilePanel::drop(const QMimeData *data, const QPoint &at)
{
    const QStringList paths = localFiles(data);
    if (paths.isEmpty() || !m_browser || !m_browser->transfers())
        return false;
    // Onto a folder row (or a link to a folder): into it; anywhere else: the current folder.
    std::optional<QString> into;
    const QModelIndex index = m_list->indexAt(at);
    if (index.isValid() && index.data(FileListModel::FolderRole).toBool())
        into = m_browser->remotePath(m_model->file(index));
    // With into unset the browser is given no folder, which stands for the one it shows.
    m_browser->upload(paths, into);
    return true;
}

bool FilePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_transfers && event->type() == QEvent::Resize) {
        elideTransfers();
        // False lets the label handle its own resize as well.
        return false;
    }
    if (watched != m_list->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // An enter is a move too. A file manager offers copy, move and link: an upload copies.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        // The actions are a set of flags, so a drag that offers only a move is refused here,
        // before its files are looked at.
        if ((drag->possibleActions() & Qt::CopyAction) && m_browser &&
            !localFiles(drag->mimeData()).isEmpty()) {
            // The action is named before accepting, because a file manager may propose a move;
            // told that a move took place, it could delete the user's originals after what was a
            // copy.
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        // True keeps the event from the view, whose own drag handling could otherwise overrule the
        // answer given here.
        return true;
    }
    // Taken as well, since the view was not told of the enter this leave belongs to.
    case QEvent::DragLeave:
        return true;
    case QEvent::Drop: {
        auto *dropped = static_cast<QDropEvent *>(event);
        // The test for copy comes first, so no upload starts for a drop that would then be
        // refused.
        if ((dropped->possibleActions() & Qt::CopyAction) &&
            drop(dropped->mimeData(), dropped->position().toPoint())) {
            // Reports a copy to the source for the same reason as during the move: the dragged
            // files must stay where they are.
            dropped->setDropAction(Qt::CopyAction);
            dropped->accept();
        } else {
            dropped->ignore();
        }
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}
