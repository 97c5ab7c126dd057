/*
 * Three sources lead to refresh(): typing, a change in the store and a change of the default
 * agent. It asks QuickOpen for matches, replaces the row widgets and settles the highlight, so row
 * i shows match i. The search field keeps the keyboard, and eventFilter() takes the arrows, Return
 * and Escape from it. Return on a match and a click on a row meet in open(match), which turns the
 * choice into a Session; finish() then closes the window and emits openRequested. present() keeps
 * one shared window and ties that signal to TerminalWindow::open().
 */
#include "app/ui/QuickOpenWindow.h"

#include "app/ui/QuickOpenRow.h"
#include "app/ui/ServerMenu.h"
#include "kit/ui/SchemePalette.h"
#include "kit/ui/WindowShow.h"
#include "model/HostStore.h"
#include "model/ServerSettings.h"
#include "model/Session.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"
#include "window/ui/TerminalWindow.h"

#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
constexpr int Width = 520;
constexpr int Height = 320;
constexpr int FieldSpace = 14;
// The search field's text, a size up from the body text.
constexpr qreal FieldScale = 1.25;
const QColor FavoriteStar{0xFF, 0xCC, 0x00};

// Turns null when the window is deleted, so present() makes a new one after the old one went with
// its store.
QPointer<QuickOpenWindow> s_shared;

// A server without a name goes by its address, so its row shows the address both as title and as
// detail.
QString label(const Host &host)
{
    return host.name.isEmpty() ? host.address : host.name;
}
} // namespace

// The row layout is made without a parent; area->addLayout() takes ownership of it further down.
QuickOpenWindow::QuickOpenWindow(HostStore &store, Defaults &settings, QWidget *parent)
    : QWidget(parent, Qt::Window), m_store(store), m_settings(settings),
      m_search(new QLineEdit(this)), m_rowLayout(new QVBoxLayout), m_overlay(new QLabel(this))
{
    QM_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("quickopen"));
    setWindowTitle(tr("Quick Open"));
    setFixedSize(Width, Height);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *field = new QVBoxLayout;
    field->setContentsMargins(FieldSpace, FieldSpace, FieldSpace, FieldSpace);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(tr("Search for a server or type user@server"));
    m_search->setFrame(false);
    QFont larger = m_search->font();
    // The size follows the platform's own font: a field at 10 pt becomes 12.5 pt.
    larger.setPointSizeF(larger.pointSizeF() * FieldScale);
    m_search->setFont(larger);
    // The filter sees the field's keys before the field does, so the list can be driven without
    // moving the focus.
    m_search->installEventFilter(this);
    field->addWidget(m_search);
    layout->addLayout(field);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    // The rows and, over them, the line saying where Return connects.
    auto *area = new QGridLayout;
    area->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    // The stretch stays last and takes the spare height, which holds a short list at the top.
    m_rowLayout->addStretch(1);
    area->addLayout(m_rowLayout, 0, 0);
    m_overlay->setObjectName(QStringLiteral("overlay"));
    // The line repeats what the user typed; as rich text, characters such as '<' could be read as
    // markup.
    m_overlay->setTextFormat(Qt::PlainText);
    m_overlay->setForegroundRole(QPalette::PlaceholderText);
    m_overlay->setAlignment(Qt::AlignCenter);
    m_overlay->hide();
    area->addWidget(m_overlay, 0, 0, Qt::AlignCenter);
    layout->addLayout(area, 1);

    // New text gives a new list, so the highlight goes back to the top. The refreshes connected
    // below leave m_selection to be clamped instead.
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        m_selection = 0;
        refresh();
    });
    connect(&m_store, &HostStore::hostsChanged, this, &QuickOpenWindow::refresh);
    connect(&m_store, &HostStore::favoritesChanged, this, &QuickOpenWindow::refresh);
    m_settings.onChange(Settings::DefaultAgent, this, [this] { refresh(); });
    refresh();
}

QuickOpenWindow *QuickOpenWindow::present(HostStore &store, Defaults &settings,
                                          OpenWindows &openWindows)
{
    // The connections are made once, with the window. Later calls reuse the references captured
    // here, so the settings and the open windows of the first call must outlive it.
    if (!s_shared) {
        s_shared = new QuickOpenWindow(store, settings);
        QuickOpenWindow *window = s_shared;
        // destroyed comes from the QObject destructor, when the HostStore part is already gone:
        // nothing that runs while the window is deleted may use m_store.
        connect(&store, &QObject::destroyed, window, [window] { delete window; });
        connect(window, &QuickOpenWindow::openRequested, window,
                [&store, &settings, &openWindows](const Session &session) {
                    TerminalWindow::open(session, store, settings, openWindows);
                });
    }
    QuickOpenWindow *window = s_shared;
    WindowShow::place(window, std::nullopt, window->size());
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void QuickOpenWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimized window is restored;
    // what was typed then stays.
    if (event->spontaneous())
        return;
    // Always empty, with the first row highlighted and the cursor in the field.
    m_search->clear();
    // clear() emits textChanged only if there was text. With an empty field the handler doesn't
    // run, so the selection and the rows are reset here.
    m_selection = 0;
    refresh();
    m_search->setFocus(Qt::OtherFocusReason);
}

bool QuickOpenWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_search || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // The keypad's Enter carries KeypadModifier and still counts. With another modifier, as in
    // Shift+Return, the key goes on to the field.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Down:
        select(QuickOpen::moved(m_selection, 1, int(m_matches.size())));
        return true;
    case Qt::Key_Up:
        select(QuickOpen::moved(m_selection, -1, int(m_matches.size())));
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        open();
        return true;
    default:
        return false;
    }
}

// The selection is kept as a position, not as a server: when the store changes the order, the
// highlight stays in its place and may land on another result.
void QuickOpenWindow::refresh()
{
    m_matches = QuickOpen::matches(m_store, m_search->text(), QuickOpen::ShownRows);
    // Later: refreshing may start from one of these rows' own click.
    for (QuickOpenRow *row : std::as_const(m_rows)) {
        // deleteLater() waits for the event loop, so the old row is hidden now or it would still
        // show among the new ones.
        row->hide();
        m_rowLayout->removeWidget(row);
        row->deleteLater();
    }
    m_rows.clear();

    const bool dark = SchemePalette::isDark(palette());
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    const qsizetype shown = std::min<qsizetype>(m_matches.size(), QuickOpen::ShownRows);
    for (qsizetype i = 0; i < shown; ++i) {
        const QuickOpen::Match &match = m_matches.at(i);
        // A favourite folder is titled with its own name and has its server as the detail; a
        // server without an accent colour gets the secondary text colour.
        QuickOpenRow *row = match.favorite
                                ? new QuickOpenRow(QStringLiteral("star.fill"), FavoriteStar,
                                                   match.favorite->name, label(match.host), this)
                                : new QuickOpenRow(QStringLiteral("server.rack"),
                                                   match.host.accentColor(dark).value_or(secondary),
                                                   label(match.host), match.host.address, this);
        // The click keeps the id, because refresh() replaces m_matches and a reference into it
        // would dangle. An id no longer listed makes the click do nothing.
        const QUuid id = match.id();
        connect(row, &QuickOpenRow::clicked, this, [this, id] {
            for (const QuickOpen::Match &m : std::as_const(m_matches)) {
                if (m.id() == id) {
                    open(m);
                    return;
                }
            }
        });
        m_rowLayout->insertWidget(int(i), row);
        m_rows.append(row);
    }
    // Brings the highlight back into a shorter list: position 4 with 3 rows becomes 2, and with no
    // rows it becomes 0.
    select(std::min(m_selection, std::max(int(shown) - 1, 0)));

    // The agent is left empty because only the user and the address are shown; open() parses the
    // text again with the stored agent.
    const std::optional<Host> typed =
        m_matches.isEmpty() ? QuickOpen::typed(m_search->text(), {}) : std::nullopt;
    if (typed) {
        const QString user = typed->user.isEmpty() ? QString() : typed->user + QLatin1Char('@');
        // Both values go in with one arg() call, so a "%2" typed in the user name isn't replaced
        // in a second pass.
        m_overlay->setText(tr("Return connects to %1%2").arg(user, typed->address));
    }
    m_overlay->setVisible(typed.has_value());
}

void QuickOpenWindow::select(int selection)
{
    m_selection = selection;
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows.at(i)->setHighlighted(i == m_selection);
}

void QuickOpenWindow::open()
{
    // With no matches the selection is 0 and fails the upper bound, which leads on to the typed
    // server.
    if (m_selection >= 0 && m_selection < m_matches.size()) {
        open(m_matches.at(m_selection));
        return;
    }
    // Nothing stays in the store: a typed server is for this connection only.
    const std::optional<Host> host =
        QuickOpen::typed(m_search->text(), m_settings.get(Settings::DefaultAgent));
    // Text that gives no server leaves the window open as it is.
    if (host)
        connectTo(*host);
}

// The match may be an element of m_matches. It is used only to build the session, before finish()
// emits anything that could refresh the list.
void QuickOpenWindow::open(const QuickOpen::Match &match)
{
    if (match.favorite)
        finish(ServerMenu::openingFiles(match.host, match.favorite));
    else
        connectTo(match.host);
}

void QuickOpenWindow::connectTo(const Host &host)
{
    finish(ServerMenu::connecting(host));
}

void QuickOpenWindow::finish(const Session &session)
{
    // Closed first: the terminal window that opens comes to the front.
    close();
    Q_EMIT openRequested(session);
}
