#include "terminal/ui/BroadcastKeys.h"

#include "platform/MainThread.h"
#include "platform/Shortcuts.h"
#include "terminal/BroadcastGroup.h"
#include "terminal/ui/QuillmereTerminalView.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <memory>

namespace {

// Set while copies are being handed out: the monitors let them pass (every window's, as a
// copy is never typed anew).
bool relaying = false;

} // namespace

BroadcastKeys::BroadcastKeys(BroadcastGroup &group, TerminalViews::ViewOfSession viewOf,
                             QObject *parent)
    : QObject(parent), m_group(group), m_along(&group, std::move(viewOf))
{
    // Down to one pane, the panes turn typing into all panes off, and so the watch.
    connect(&m_group, &BroadcastGroup::changed, this, [this] {
        if (m_group.active() != m_watching)
            watch(m_group.active());
    });
    watch(m_group.active());
}

BroadcastKeys::~BroadcastKeys()
{
    watch(false);
}

void BroadcastKeys::watch(bool on)
{
    QM_ASSERT_MAIN_THREAD();
    if (m_watching) {
        QCoreApplication::instance()->removeEventFilter(this);
        m_watching = false;
    }
    if (on) {
        QCoreApplication::instance()->installEventFilter(this);
        m_watching = true;
    }
}

bool BroadcastKeys::isCommand(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    if (ctrl && (mods & Qt::ShiftModifier))
        return true;
    // The table's other keys are the application's too, except the plain Ctrl ones, which
    // the program gets: Ctrl+Alt commands; Shift+Insert, whose paste goes along to the other
    // panes by itself; the scroll keys, which move only the view they are typed in.
    const bool plainCtrl = ctrl && !(mods & (Qt::AltModifier | Qt::MetaModifier));
    const QKeySequence pressed = Shortcuts::pressed(event);
    return !plainCtrl && !Shortcuts::programKeeps(pressed) && Shortcuts::isShortcut(pressed);
}

bool BroadcastKeys::eventFilter(QObject *watched, QEvent *event)
{
    // Every event of the application passes here: the type is all most of them cost.
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::InputMethod)
        return false;
    if (relaying)
        return false;
    if (type == QEvent::InputMethod &&
        static_cast<QInputMethodEvent *>(event)->commitString().isEmpty())
        return false;
    if (auto *source = qobject_cast<QuillmereTerminalView *>(watched))
        relay(source, event);
    return false; // the pane typed in gets the key as well, as usual
}

void BroadcastKeys::relay(QuillmereTerminalView *source, QEvent *event)
{
    if (!m_group.active())
        return;
    if (event->type() == QEvent::KeyPress && isCommand(static_cast<QKeyEvent *>(event)))
        return;
    // A pane left out, or one of another window, keeps its keys to itself. A key typed at a
    // password prompt goes only to the panes at one, and any other key only to the panes that
    // are not: a password never lands on a command line, nor a command at a prompt.
    const QList<QuillmereTerminalView *> along = m_along.views(source->session());
    const QScopedValueRollback guard(relaying, true);
    for (QuillmereTerminalView *target : along) {
        if (target == source)
            continue;
        const std::unique_ptr<QEvent> copy(event->clone());
        QCoreApplication::sendEvent(target, copy.get());
    }
}
