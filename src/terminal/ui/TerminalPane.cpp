/*
 * Makes the view for an ssh session, or takes up the one ref already holds, and connects it to the
 * pane's callbacks. make() gives the view a new PaneCoordinator, applies the settings and, for a
 * new view only, opens the log and starts ssh. The coordinator works from its own copy of the
 * pane, so a later change to the pane reaches the view and its callbacks only through update() or
 * another make(). Copies share the same ref, and through it the view, the directory and the log.
 */
#include "terminal/ui/TerminalPane.h"

#include "platform/OpenSSH.h"
#include "platform/TildePath.h"
#include "terminal/NotificationText.h"
#include "terminal/ui/QuillmereTerminalView.h"
#include "terminal/SessionLogs.h"
#include "terminal/ui/TerminalRef.h"

#include <QDateTime>
#include <QMenu>
#include <QPointer>
#include <QProcessEnvironment>
#include <QTimer>

namespace {

QColor colour(const QString &hex)
{
    const Channels c = rgb(hex);
    return QColor(c.red, c.green, c.blue);
}

// Receives the view's events for the pane that made (or last updated) it. One per view;
// replaced with every make so that the latest actions are reached.
class PaneCoordinator : public QObject {
public:
    PaneCoordinator(QuillmereTerminalView *view, const TerminalPane &pane)
        : QObject(view), parent(pane), m_view(view)
    {
        setObjectName(QLatin1String(TerminalRef::CoordinatorName));
    }

    // A copy, which update() overwrites. The handlers look callbacks up in it when an event comes,
    // so they need no new connections after an update. The name hides QObject::parent() inside
    // this class.
    TerminalPane parent;
    // What observeOsc returned, held for as long as the coordinator lives.
    std::shared_ptr<void> oscObservation;

    void wire()
    {
        // The handlers given to the view directly, not through connect, are not cut off when this
        // object goes, so they hold a guarded pointer and check it first.
        QPointer<PaneCoordinator> self(this);
        connect(m_view, &TerminalView::titleChanged, this, [this](const QString &title) {
            if (parent.onTitle)
                parent.onTitle(title);
        });
        connect(m_view, &TerminalView::directoryChanged, this, [this](const QString &directory) {
            parent.ref->directory =
                directory.isEmpty() ? std::nullopt : std::optional<QString>(directory);
        });
        // The log is joined before the closing line is printed and before onClose runs. A crash is
        // reported as no exit code, whatever code came with it.
        connect(m_view, &TerminalView::processFinished, this, [this](int code, bool crashed) {
            parent.ref->joinLog();
            // Legible whatever the program left behind: an unfinished sequence is cancelled,
            // the character set and the pen are the plain ones.
            m_view->printText(QStringLiteral("\x18\x1b(B\x0f\x1b[m\r\n") +
                              tr("[Connection closed]") + QStringLiteral("\r\n"));
            if (parent.onClose)
                parent.onClose(crashed ? std::nullopt : std::optional<int>(code));
        });
        connect(m_view, &TerminalView::logFailed, this, [this](const QString &error) {
            m_view->printText(QStringLiteral("\r\n") + tr("[Session log stopped: %1]").arg(error) +
                              QStringLiteral("\r\n"));
        });
        m_view->onBell = [self] {
            if (self && self->parent.onAlert)
                self->parent.onAlert(tr("Bell"), true);
        };
        // One onOutput per burst: reads that arrive before the main loop runs the call are
        // covered by it.
        m_view->setRawOutputHandler([self] {
            if (!self || self->m_outputPending)
                return;
            self->m_outputPending = true;
            QTimer::singleShot(0, self, [self] {
                // Cleared before the callback, so output that arrives while onOutput runs asks for
                // another call. The timer has the coordinator as its context and doesn't fire once
                // that is gone, so self needs no check here.
                self->m_outputPending = false;
                if (self->parent.onOutput)
                    self->parent.onOutput();
            });
        });
        oscObservation = m_view->emulator().observeOsc([self](int code, const QByteArray &payload) {
            const auto text = notificationText(code, payload);
            if (!text)
                return;
            // The alert is raised from the event loop and not inside the observer's call, hence
            // the copy of the text and the second check of self.
            QTimer::singleShot(0, self, [self, text = *text] {
                if (self && self->parent.onAlert)
                    self->parent.onAlert(text, false);
            });
        });
        // One menu per view, rebuilt by whichever coordinator is current when it opens.
        auto *menu =
            m_view->findChild<QMenu *>(QStringLiteral("paneMenu"), Qt::FindDirectChildrenOnly);
        if (!menu) {
            menu = new QMenu(m_view);
            menu->setObjectName(QStringLiteral("paneMenu"));
            m_view->setContextMenu(menu);
        }
        // The menu outlives a coordinator, but this connection ends with the coordinator that made
        // it.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { buildMenu(menu); });
    }

private:
    void buildMenu(QMenu *menu)
    {
        menu->clear();
        QuillmereTerminalView *view = parent.ref->view;
        menu->addAction(tr("Copy"), view, &TerminalView::copy);
        menu->addAction(tr("Paste"), view, &TerminalView::paste);
        menu->addSeparator();
        menu->addSection(tr("Snippets"));
        bool any = false;
        for (const Snippet &snippet : parent.snippets) {
            if (snippet.command.isEmpty())
                continue;
            any = true;
            // The command is captured by value, so an update() that replaces the snippets while
            // the menu is open doesn't change what a click sends.
            menu->addAction(snippet.title(), this, [this, command = snippet.command] {
                if (parent.onSnippet)
                    parent.onSnippet(command);
            });
        }
        // Also reached when there are snippets but all of their commands are empty.
        if (!any)
            menu->addAction(tr("No Snippets Yet"))->setEnabled(false);
        menu->addAction(tr("Manage Snippets…"), this, [this] {
            if (parent.onManageSnippets)
                parent.onManageSnippets();
        });
    }

    QuillmereTerminalView *m_view;
    bool m_outputPending = false;
};

} // namespace

QStringList TerminalPane::sshEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Replaces a TERM inherited from the application's own environment.
    environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    return environment.toStringList();
}

QuillmereTerminalView *TerminalPane::make() const
{
    QuillmereTerminalView *existing = ref->view;
    QuillmereTerminalView *view = existing ? existing : new QuillmereTerminalView;
    ref->view = view;

    // A new coordinator replaces the old one with this pane's actions. The old one may be
    // the caller (a rebuild from one of its actions): it is cut off now and goes later.
    TerminalRef::retireCoordinators(view);
    auto *coordinator = new PaneCoordinator(view, *this);
    coordinator->wire();
    // Settings go in before ssh starts, so its first output meets the right font, colours and
    // scrollback.
    apply(view);
    // An adopted view already has its process and log; going on would start a second ssh in it.
    if (existing)
        return view;

    std::optional<QString> folder;
    if (prefs.logDirectory) {
        const QString directory = TildePath::expand(*prefs.logDirectory);
        folder = SessionLogs::newLogFolder(
            directory, SessionLogs::folderName(host, QDateTime::currentDateTime()));
        if (!folder) // one line in the pane; the session runs without a log
            view->printText(
                QObject::tr("[No session log: can't make a folder in %1]").arg(directory) +
                QStringLiteral("\r\n"));
    }
    // Set even when there is no folder, so that ref and view agree that nothing is logged, and
    // before the start, so that the log is ready for the first output.
    ref->setLogFolder(folder);
    view->setLogDirectory(folder);

    if (!view->startProcess(OpenSSH::ssh(), host.sshArgs(prefs.keepAlive, prefs.controlPath),
                            sshEnvironment())) {
        // Said in the pane rather than leaving it blank.
        view->printText(QStringLiteral("\r\n") + view->processError() + QStringLiteral("\r\n"));
        ref->joinLog();
    }
    view->setHiddenBehindFiles(ref->hiddenBehindFiles);
    // Put off until the event loop runs, which gives the caller time to place the view in a
    // window. hiddenBehindFiles is read at that point, not now. The view is the timer's context,
    // so nothing runs if it has gone.
    QTimer::singleShot(0, view, [view, ref = ref] {
        if (!ref->hiddenBehindFiles && view->window()->isVisible())
            view->setFocus(Qt::OtherFocusReason);
    });
    return view;
}

void TerminalPane::update() const
{
    QuillmereTerminalView *view = ref->view;
    if (!view)
        return;
    // PaneCoordinator has no Q_OBJECT macro, so qobject_cast can't pick it out and dynamic_cast is
    // used on the view's direct children.
    for (auto *child : view->findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (auto *coordinator = dynamic_cast<PaneCoordinator *>(child))
            coordinator->parent = *this;
    }
    apply(view);
}

void TerminalPane::apply(QuillmereTerminalView *view) const
{
    // An unset callback becomes one that returns an empty list, so the view has something to call
    // either way.
    view->pasteAlong = pasteAlong ? pasteAlong : [] { return QList<QuillmereTerminalView *>{}; };
    if (view->terminalFont() != font)
        view->setTerminalFont(font);
    // Any opacity below 1.0, such as 0.9, makes the view's own background fully transparent; the
    // theme's background colour is used only at 1.0 or more.
    const QColor background =
        prefs.opacity < 1.0 ? QColor(Qt::transparent) : colour(theme.background);
    const QColor foreground = colour(theme.foreground);
    view->setColors(foreground, background, foreground);
    if (view->lineSpacing() != prefs.lineSpacing)
        view->setLineSpacing(prefs.lineSpacing);
    QList<QColor> palette;
    // At most 16 colours are taken; a theme with fewer gives a shorter palette.
    for (const QString &entry : theme.ansi.mid(0, 16))
        palette << colour(entry);
    view->setAnsiColors(palette);
    view->setAltAsMeta(prefs.optionAsMeta);
    view->setMouseReporting(prefs.mouseReporting);
    const TerminalPrefs::CursorStyle cursor = TerminalPrefs::cursorStyleFor(prefs.cursorStyle);
    // Block is the fallback for any shape other than Bar and Underline.
    view->setCursorStyle(cursor.shape == TerminalPrefs::CursorShape::Bar
                             ? TerminalView::CursorShape::Bar
                         : cursor.shape == TerminalPrefs::CursorShape::Underline
                             ? TerminalView::CursorShape::Underline
                             : TerminalView::CursorShape::Block,
                         cursor.blink);
    const TerminalPrefs::BellStyle bell = TerminalPrefs::bellStyleFor(prefs.bellStyle);
    view->setBellStyle(bell.sound, bell.flash);
    // Only "off" stops link detection. "hover" gives Detect with Hover, and any other value gives
    // Detect with Modifier.
    view->setLinkMode(prefs.links == QLatin1String("off") ? TerminalView::LinkMode::Off
                                                          : TerminalView::LinkMode::Detect);
    view->setLinkHighlight(prefs.links == QLatin1String("hover")
                               ? TerminalView::LinkHighlight::Hover
                               : TerminalView::LinkHighlight::Modifier);
    // Resizing the scrollback is costly: only when the view's differs from the setting.
    if (view->emulator().scrollbackLimit() != prefs.scrollback) {
        view->setScrollback(prefs.scrollback);
    }
}
