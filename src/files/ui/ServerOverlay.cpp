/*
 * Covers a file table with a page that says the server is being connected to or has failed, and
 * hides once the browser is ready. showStatus alone turns the browser's status into m_shows, the
 * texts, the buttons and the visibility; it runs at construction, on status changes, when the
 * browser is destroyed and when the covered widget is hidden or shown. The buttons don't touch the
 * pages: they restart the browser or save the host, and the overlay follows the status reported
 * afterwards. place keeps the cover on the table's geometry.
 */
#include "files/ui/ServerOverlay.h"

#include "files/FileBrowser.h"
#include "kit/ui/CentredText.h"
#include "kit/ui/ScaledFont.h"
#include "kit/ui/Symbols.h"
#include "model/HostStore.h"
#include "platform/Text.h"

#include <QCoroTask>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
constexpr int OverlaySpacing = 12;
constexpr int Inset = 16;
constexpr int OverlaySymbolSize = 40;
constexpr int ProgressWidth = 160;
constexpr qreal OverlayTitleScale = 1.3;

// A column centred in its page, with room to breathe at the edges.
QVBoxLayout *centredColumn(QWidget *page)
{
    // The stretch at the top is half of the centring: the caller adds its widgets and then a
    // closing stretch of the same weight.
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(Inset, Inset, Inset, Inset);
    column->setSpacing(OverlaySpacing);
    column->addStretch(1);
    return column;
}

} // namespace

// The overlay becomes a sibling of the covered widget, or its child if that widget has no parent.
// The comparisons of m_over with parentWidget() further down tell these two cases apart.
ServerOverlay::ServerOverlay(FileBrowser *browser, HostStore *store,
                             std::function<std::optional<QString>()> firstFolder, QWidget *over,
                             std::chrono::milliseconds hintDelay)
    : QWidget(over->parentWidget() ? over->parentWidget() : over), m_browser(browser),
      m_store(store), m_firstFolder(std::move(firstFolder)), m_over(over), m_hintDelay(hintDelay)
{
    setObjectName(QStringLiteral("serverOverlay"));
    // Opaque over the table: its rows and its own placeholder stay out of sight.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);

    m_pages = new QStackedLayout(this);

    m_connectingPage = new QWidget(this);
    QVBoxLayout *connecting = centredColumn(m_connectingPage);
    m_progress = new QProgressBar(m_connectingPage);
    // A range from 0 to 0 makes the bar a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(ProgressWidth);
    m_connecting = CentredText::make(m_connectingPage);
    m_connecting->setObjectName(QStringLiteral("connectingTitle"));
    connecting->addWidget(m_progress, 0, Qt::AlignHCenter);
    connecting->addWidget(m_connecting);
    // The hint of each attempt goes in here, under the title.
    connecting->addStretch(1);
    m_pages->addWidget(m_connectingPage);

    m_failurePage = new QWidget(this);
    QVBoxLayout *failure = centredColumn(m_failurePage);
    m_symbol = CentredText::make(m_failurePage);
    m_title = CentredText::make(m_failurePage);
    m_title->setObjectName(QStringLiteral("failureTitle"));
    QFont titleFont = scaledFont(font(), OverlayTitleScale);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    // ssh's words, from the server or the network: plain text the user can select and copy.
    m_description = CentredText::make(m_failurePage);
    m_description->setObjectName(QStringLiteral("failureMessage"));
    m_description->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                           Qt::TextSelectableByKeyboard);
    m_description->setForegroundRole(QPalette::PlaceholderText);
    m_tryAgain = new QPushButton(tr("Try Again"), m_failurePage);
    m_turnOffRoot = new QPushButton(tr("Turn Off Files as Root"), m_failurePage);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(OverlaySpacing);
    buttons->addStretch(1);
    buttons->addWidget(m_tryAgain);
    buttons->addWidget(m_turnOffRoot);
    buttons->addStretch(1);
    failure->addWidget(m_symbol);
    failure->addWidget(m_title);
    failure->addWidget(m_description);
    failure->addLayout(buttons);
    failure->addStretch(1);
    m_pages->addWidget(m_failurePage);

    connect(m_tryAgain, &QPushButton::clicked, this, &ServerOverlay::tryAgain);
    connect(m_turnOffRoot, &QPushButton::clicked, this, &ServerOverlay::turnOffFilesAsRoot);
    if (m_browser) {
        connect(m_browser, &FileBrowser::statusChanged, this, &ServerOverlay::showStatus);
        connect(m_browser, &QObject::destroyed, this, &ServerOverlay::showStatus);
    }
    // A sibling isn't moved, resized or hidden along with the table, so it has to watch the
    // table's events.
    if (m_over != parentWidget())
        m_over->installEventFilter(this);
    place();
    showStatus();
}

// m_shows decides which label to read, because the labels of the other pages keep their text from
// earlier states.
QString ServerOverlay::title() const
{
    switch (m_shows) {
    case Shows::Nothing:
        return {};
    case Shows::Connecting:
        return m_connecting->text();
    case Shows::Failure:
        return m_title->text();
    }
    return {};
}

QString ServerOverlay::description() const
{
    return m_shows == Shows::Failure ? m_description->text() : QString();
}

void ServerOverlay::tryAgain()
{
    if (!m_browser)
        return;
    // The function given to start may run after the browser or this overlay has gone, so it holds
    // a guarded pointer and its own copy of m_firstFolder instead of this.
    const QPointer<FileBrowser> browser(m_browser);
    // The folder is asked for when the connection is up: the one shown before the failure,
    // else (nothing was listed yet) where the panel starts, else home.
    m_browser->start([browser, first = m_firstFolder]() -> std::optional<QString> {
        if (browser && !browser->path().isEmpty())
            return browser->path();
        return first ? first() : std::nullopt;
    });
}

void ServerOverlay::turnOffFilesAsRoot()
{
    if (!m_browser || !m_store)
        return;
    // The edit is made on a copy of the stored host, found by its id, so the store's values for
    // the other fields are kept rather than replaced by the browser's. A host no longer in the
    // store is not saved back.
    const QUuid id = m_browser->host().id;
    for (const Host &stored : m_store->hosts()) {
        if (stored.id != id)
            continue;
        Host edited = stored;
        edited.filesAsRoot = false;
        m_store->save(edited);
        // Leaves the loop right after saving, since save may change the list being walked.
        return;
    }
}

void ServerOverlay::showStatus()
{
    if (!m_browser) {
        // Without a browser there is nothing to restart and no host to edit, so neither button is
        // offered.
        m_shows = Shows::Failure;
        m_title->setText(tr("Can't Show Files"));
        m_description->setText(tr("The connection has closed."));
        m_tryAgain->hide();
        m_turnOffRoot->hide();
    } else {
        const FileBrowser::Status status = m_browser->status();
        switch (status.kind()) {
        case FileBrowser::Status::Kind::Ready:
            m_shows = Shows::Nothing;
            break;
        case FileBrowser::Status::Kind::Connecting: {
            const Host &server = m_browser->host();
            // A server without a name goes by its address, and line breaks in either don't reach
            // the title.
            m_connecting->setText(
                tr("Connecting to %1…")
                    .arg(Text::oneLine(server.name.isEmpty() ? server.address : server.name)));
            m_shows = Shows::Connecting;
            break;
        }
        case FileBrowser::Status::Kind::Failed:
            m_shows = Shows::Failure;
            m_title->setText(tr("Can't Show Files"));
            m_description->setText(status.message());
            m_tryAgain->show();
            // Offered only when the host has files as root turned on and there is a store to save
            // the change in.
            m_turnOffRoot->setVisible(m_store && m_browser->host().filesAsRoot);
            break;
        }
    }
    // Each connecting attempt waits afresh before it suggests that something asks the user.
    if (m_shows != Shows::Connecting && m_hint)
        delete m_hint;
    // A status repeated during the same attempt keeps the hint already there, so its delay isn't
    // started again.
    if (m_shows == Shows::Connecting && !m_hint) {
        m_hint = new SlowLoginHint(m_connectingPage, m_hintDelay);
        auto *column = static_cast<QVBoxLayout *>(m_connectingPage->layout());
        // Goes in just before the closing stretch. The column holds stretch, bar, title and
        // stretch, so count() is 4 and the hint lands at index 3, under the title.
        column->insertWidget(column->count() - 1, m_hint);
    }
    if (m_shows == Shows::Failure) {
        m_symbol->setPixmap(
            Symbols::icon(QStringLiteral("exclamationmark.triangle"),
                          palette().color(QPalette::PlaceholderText))
                .pixmap(QSize(OverlaySymbolSize, OverlaySymbolSize), devicePixelRatioF()));
        m_pages->setCurrentWidget(m_failurePage);
    } else if (m_shows == Shows::Connecting) {
        m_pages->setCurrentWidget(m_connectingPage);
    }
    // A table hidden on its own takes its cover along.
    const bool coverHidden = m_over != parentWidget() && m_over->isHidden();
    // isHidden tells whether the table itself was hidden; isVisible would also be false while a
    // window around it isn't shown yet. The same holds for the check below, so the overlay is
    // raised even before its window appears.
    setVisible(m_shows != Shows::Nothing && !coverHidden);
    if (!isHidden())
        raise();
}

void ServerOverlay::place()
{
    // A sibling shares the table's coordinates and takes its geometry as it is; a child starts at
    // its own parent's corner. For a table of 400x300 at (0, 30), the sibling goes to (0, 30) and
    // a child would go to (0, 0).
    setGeometry(m_over == parentWidget() ? m_over->rect() : m_over->geometry());
    raise();
}

bool ServerOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // The events are only observed: they go on to the base class, and the table still handles them
    // itself.
    if (watched == m_over && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        place();
    if (watched == m_over && (event->type() == QEvent::Hide || event->type() == QEvent::Show))
        showStatus();
    return QWidget::eventFilter(watched, event);
}
