/*
 * Draws the bar above the server's file list and turns its clicks into calls on the panel's state.
 * The constructor makes the buttons, wires them and calls show(), which redraws the bar from
 * m_state; signals from the browser, the coupling, the filter and the terminal's folder lead back
 * to show(). Click handlers ask m_state for the browser at that moment, and the folders they work
 * out go through open() into a coroutine. Both menus are emptied and refilled as they are about to
 * open. Uploads, downloads and the return to the local list leave as signals.
 */
#include "panel/ui/ServerHeader.h"

#include "files/FileBrowser.h"
#include "files/FilesSettings.h"
#include "files/LocalBrowser.h"
#include "files/ui/PathBar.h"
#include "kit/ui/SymbolButton.h"
#include "kit/ui/SymbolMenu.h"
#include "kit/ui/Symbols.h"
#include "model/HostStore.h"
#include "panel/FilePanelState.h"
#include "panel/PanelCoupling.h"
#include "panel/PanelFavorites.h"
#include "panel/PanelRequests.h"
#include "panel/ui/ListMenus.h"
#include "platform/Defaults.h"
#include "platform/Shortcuts.h"
#include "platform/Text.h"
#include "remote/SFTPText.h"
#include "transfers/TransferSettings.h"

#include <QAbstractButton>
#include <QAction>
#include <QBoxLayout>
#include <QCoroTask>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Takes both arguments by value: the coroutine may outlive the caller's string while it waits, so
// it needs copies of its own. The QPointer turns null if the browser has gone, and then nothing
// opens.
QCoro::Task<void> openFolder(QPointer<FileBrowser> browser, QString folder)
{
    if (browser)
        co_await browser->open(std::move(folder), false, true);
}

} // namespace

// The two functions given to PathBar fill the button members while m_bar is being initialized.
// This relies on m_bar being declared last in the class: the null initializers of the button
// members have run by then and can't wipe out the pointers. The body below uses the buttons at
// once, so they must exist by the time PathBar's constructor returns.
ServerHeader::ServerHeader(FilePanelState &state, PanelRequests &requests,
                           PanelFavorites &favorites, bool syncSheet, Defaults &settings,
                           QWidget *parent)
    : QWidget(parent), m_state(state), m_requests(requests), m_favoritesOf(favorites),
      m_syncSheet(syncSheet), m_settings(settings),
      m_bar(new PathBar(
          QString(), QStringLiteral("server.rack"),
          [this] {
              m_terminal = SymbolButton::labelled(QStringLiteral("terminal"),
                                                  tr("Go to the Terminal's Folder"),
                                                  tr("Go to the Terminal's Folder"));
              m_terminal->setObjectName(QStringLiteral("terminalFolder"));
              return QList<QWidget *>{m_terminal};
          },
          [this] {
              m_favorites =
                  SymbolButton::labelled(QStringLiteral("star"), tr("Favorites"), tr("Favorites"));
              m_favorites->setObjectName(QStringLiteral("favorites"));
              m_refresh = SymbolButton::labelled(
                  QStringLiteral("arrow.clockwise"), tr("Refresh"),
                  tr("Refresh (%1)").arg(Shortcuts::Refresh.toString(QKeySequence::NativeText)));
              m_filter = SymbolButton::labelled(
                  QStringLiteral("line.3.horizontal.decrease.circle"), tr("Filter"),
                  tr("Filter (%1)").arg(Shortcuts::Find.toString(QKeySequence::NativeText)));
              m_together = SymbolButton::labelled(
                  QStringLiteral("link.circle.fill"), tr("Browse Together"),
                  tr("Browsing together with the list beside this one: click to stop"));
              m_more =
                  SymbolButton::labelled(QStringLiteral("ellipsis.circle"), tr("More"), tr("More"));
              m_more->setObjectName(QStringLiteral("more"));
              return QList<QWidget *>{m_favorites, m_refresh, m_filter, m_together, m_more};
          },
          this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_bar);

    // The button is the menu's parent because QToolButton::setMenu() doesn't take ownership.
    // InstantPopup opens the menu on a press, without a separate action, and the style sheet hides
    // the small arrow Qt would draw over the symbol.
    for (QToolButton *menuButton : {m_favorites, m_more}) {
        auto *menu = new QMenu(menuButton);
        menuButton->setMenu(menu);
        menuButton->setPopupMode(QToolButton::InstantPopup);
        menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
        menuButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    connect(m_favorites->menu(), &QMenu::aboutToShow, this,
            [this] { fillFavorites(m_favorites->menu()); });
    connect(m_more->menu(), &QMenu::aboutToShow, this, [this] { fillMore(m_more->menu()); });

    // Used only to connect the browser's signals further down; it may be null. The handlers below
    // look the browser up again when they run.
    FileBrowser *browser = state.browser();
    connect(m_bar, &PathBar::up, this, [this] {
        if (FileBrowser *shown = m_state.browser())
            open(enclosing(shown->path()));
    });
    connect(m_bar, &PathBar::go, this, [this](const QString &typed) {
        // As typed: a folder's name may begin or end with a blank. The browser refuses a line
        // break in its problem line.
        if (FileBrowser *shown = m_state.browser())
            open(SFTP::absoluteExact(typed, shown->home()));
    });
    // Opens a folder only when there is both an answer from the terminal and a browser to show it;
    // otherwise the click does nothing.
    connect(m_terminal, &QToolButton::clicked, this, [this] {
        // Asked again: the terminal may have moved since the header was drawn.
        const auto &folder = m_state.inputs().terminalFolder;
        const std::optional<QString> answer = folder ? folder() : std::nullopt;
        if (FileBrowser *shown = m_state.browser(); answer && shown)
            open(SFTP::reportedFolder(*answer, shown->home()));
    });
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (FileBrowser *shown = m_state.browser())
            shown->refresh();
    });
    // Switches between no filter and an empty one. An empty string is a filter with nothing typed
    // yet, so a second click finds a value and clears it, whatever its text.
    connect(m_filter, &QToolButton::clicked, this, [this] {
        const auto side = FilePanelState::Side::Server;
        m_state.setFilter(side,
                          m_state.filter(side) ? std::nullopt : std::optional<QString>(QString()));
    });
    connect(m_together, &QToolButton::clicked, &m_state.coupling(), &PanelCoupling::toggleTogether);
    connect(&state.coupling(), &PanelCoupling::focusedListsChanged, this, &ServerHeader::show);
    connect(&state, &FilePanelState::filterChanged, this, &ServerHeader::show);
    connect(&state, &FilePanelState::terminalFolderChanged, this, &ServerHeader::show);
    if (browser) {
        connect(browser, &FileBrowser::pathChanged, this, &ServerHeader::show);
        connect(browser, &FileBrowser::statusChanged, this, &ServerHeader::show);
    }
    if (HostStore *store = state.inputs().store)
        connect(store, &HostStore::favoritesChanged, this, &ServerHeader::showFavoritesLabel);
    // This is the class's own show(): it draws the first state and doesn't make the widget
    // visible.
    show();
}

// The button takes the place of the More button in the row, which moves one further: with More at
// index 5, the new button gets 5 and More 6. If the row's layout isn't a box layout, the button is
// remembered but not placed.
void ServerHeader::setTransfersButton(QAbstractButton *button)
{
    m_transfers = button;
    auto *row = qobject_cast<QBoxLayout *>(m_bar->controlRow()->layout());
    if (!row)
        return;
    row->insertWidget(row->indexOf(m_more), button);
}

// Works on the text alone, without asking the server. Trailing slashes go first, or "/home/ana/"
// would yield "/home/ana": trimmed to "/home/ana", its last slash is at 5, and the first five
// characters are "/home". For "/etc" the slash is at 0, and for an empty path or one without a
// slash it is -1; both give "/".
QString ServerHeader::enclosing(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : trimmed.left(slash);
}

// Drops the returned task on purpose: a QCoro task starts at once and runs on without being
// awaited. The caller therefore gets no result and can't tell when the folder is open.
void ServerHeader::open(const QString &folder)
{
    openFolder(m_state.browser(), folder);
}

// Redraws whenever the header appears, so that it doesn't open with an old answer about the
// terminal's folder. The call can't recurse, since show() here doesn't send a show event.
void ServerHeader::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    show();
}

// Hides QWidget::show(), which isn't virtual: inside this class a plain show() means this redraw,
// while code holding a QWidget pointer still reaches Qt's. It can run at any time and as often as
// needed, since it sets everything from the current state.
void ServerHeader::show()
{
    FileBrowser *browser = m_state.browser();
    // Without a browser the title and path stay as they were, and only the controls go off.
    if (browser) {
        const Host &host = browser->host();
        m_bar->setTitle(host.name.isEmpty() ? host.address : host.name);
        m_bar->setPath(browser->path());
    }
    m_bar->setControlsEnabled(browser && browser->status() == FileBrowser::Status::ready());
    const auto &folder = m_state.inputs().terminalFolder;
    // Calls the function on each redraw and uses only whether it answered; the click asks again
    // for the folder itself.
    const bool known = folder && folder().has_value();
    m_terminal->setEnabled(known);
    // A disabled button that does not say why looks broken: a panel beside a terminal says
    // that its shell has not told its folder, and what would make it tell (as a paragraph,
    // which wraps).
    m_terminal->setToolTip(
        known || !folder
            ? tr("Go to the Terminal's Folder")
            : Text::literalToolTip(
                  tr("The terminal's shell hasn't reported its folder, so the files can't "
                     "follow it. A shell reports it with OSC 7, or in a window title like "
                     "“user@host: ~/folder”, as bash does with the usual settings of Debian "
                     "and Ubuntu.")));
    // A filter with empty text counts too, so the symbol is filled from the moment the filter is
    // switched on.
    const bool filtering = m_state.filter(FilePanelState::Side::Server).has_value();
    m_filter->setIcon(Symbols::icon(filtering
                                        ? QStringLiteral("line.3.horizontal.decrease.circle.fill")
                                        : QStringLiteral("line.3.horizontal.decrease.circle")));
    m_together->setVisible(m_state.coupling().together());
    showFavoritesLabel();
}

// Separate from show() because a change of the stored favorites affects the star alone.
void ServerHeader::showFavoritesLabel()
{
    // Kept in its colour: a favourite's star is yellow, not the text's colour.
    m_favorites->setIcon(m_favoritesOf.isFavorite()
                             ? Symbols::icon(QStringLiteral("star.fill"), QColor(0xff, 0xcc, 0x00))
                             : Symbols::icon(QStringLiteral("star")));
}

// Starting with clear() keeps entries from piling up from one opening to the next; it also deletes
// the actions the menu owns.
void ServerHeader::fillFavorites(QMenu *menu)
{
    menu->clear();
    const QList<Favorite> favorites = m_favoritesOf.favorites();
    // Each entry captures its favorite by value, because the list is gone by the time the user
    // clicks. The favorite already on show is listed but disabled.
    for (const Favorite &favorite : favorites) {
        QAction *item = SymbolMenu::item(
            favorite.name, std::nullopt, {}, [this, favorite] { m_favoritesOf.open(favorite); },
            menu);
        item->setEnabled(!m_favoritesOf.isShown(favorite));
        menu->addAction(item);
    }
    if (!favorites.isEmpty())
        menu->addSeparator();
    FileBrowser *browser = m_state.browser();
    // Offers either removal or adding, never both. Adding needs a browser that already has a path,
    // since there is no folder to store before that.
    if (m_favoritesOf.isFavorite()) {
        menu->addAction(SymbolMenu::item(
            tr("Remove This Folder from Favorites"), std::nullopt, {},
            [this] { m_favoritesOf.removeCurrent(); }, menu));
    } else {
        QAction *add = SymbolMenu::item(
            tr("Add This Folder to Favorites…"), std::nullopt, {},
            [this] { m_favoritesOf.requestAdd(); }, menu);
        add->setEnabled(browser && !browser->path().isEmpty());
        menu->addAction(add);
    }
}

void ServerHeader::fillMore(QMenu *menu)
{
    menu->clear();
    using Side = FilePanelState::Side;
    const PanelInputs &inputs = m_state.inputs();
    ListMenus::addNewItems(menu, m_requests, true);
    menu->addSeparator();
    menu->addAction(SymbolMenu::item(
        tr("Upload…"), std::nullopt, {}, [this] { Q_EMIT uploadRequested(); }, menu));
    // The title ends in an ellipsis only while the setting asks for a destination, because then a
    // dialog follows. With nothing selected on the server side the entry is disabled.
    QAction *download = SymbolMenu::item(
        m_settings.get(Settings::FilesAskWhere) ? tr("Download…") : tr("Download"), std::nullopt,
        {}, [this] { Q_EMIT downloadRequested(); }, menu);
    download->setEnabled(!m_state.selection(Side::Server).isEmpty());
    menu->addAction(download);
    QAction *sync = SymbolMenu::item(
        tr("Synchronize…"), std::nullopt, {},
        [this] { m_state.syncRequested(m_state.inputs().window); }, menu);
    // Only where the panel shows both folders: not in a second server's panel, nor beside
    // the terminal or a second server, where the local folder is out of sight.
    sync->setEnabled(m_syncSheet && m_state.canSync());
    menu->addAction(sync);
    menu->addSeparator();
    // The lambda below captures this by reference. As it is itself a reference, the lambda refers
    // to the Defaults object and not to a local variable, and stays valid after this function
    // returns.
    Defaults &settings = m_settings;
    menu->addAction(
        SymbolMenu::toggle(tr("Show Transfers"), settings, Settings::TransfersOpen, menu));
    if (inputs.secondServer) {
        menu->addAction(SymbolMenu::item(
            tr("Show This Computer Here Again"), std::nullopt, {},
            [this] { Q_EMIT showLocalAgainRequested(); }, menu));
    }
    // Only while the local list isn't shown. The side is read once here, so the click does what
    // the title said: with Left stored, the entry offers the right and stores Right.
    if (!inputs.showLocal) {
        const bool left = settings.get(Settings::FilesSide) == Settings::FilesPlace::Left;
        menu->addAction(SymbolMenu::item(
            left ? tr("Move Files to the Right") : tr("Move Files to the Left"), std::nullopt, {},
            [&settings, left] {
                settings.set(Settings::FilesSide,
                             left ? Settings::FilesPlace::Right : Settings::FilesPlace::Left);
            },
            menu));
        menu->addSeparator();
    }
    ListMenus::addViewToggles(menu, m_state, settings, ListMenus::serverKeys());
}
