/*
 * Keeps one application-wide list of terminal frames, the most recently active first, and answers
 * its lookups from it. A frame enters through adopt, when place makes one or a followed frame
 * moves a tab out, and leaves when it is destroyed. Window activation reorders the list through
 * the event filter, and place relies on that order to choose the frame for a new tab.
 */
#include "terminal/ui/TerminalFrames.h"

#include "kit/WindowPlacement.h"
#include "kit/ui/WindowShow.h"
#include "platform/MainThread.h"
#include "terminal/ui/TerminalFrame.h"

#include <QApplication>
#include <QEvent>

namespace {
const QSize DefaultSize(1100, 700);
} // namespace

TerminalFrames &TerminalFrames::instance()
{
    QM_ASSERT_MAIN_THREAD();
    // Owned by the application, so it goes with it.
    static TerminalFrames *registry = new TerminalFrames(qApp);
    return *registry;
}

QList<TerminalFrame *> TerminalFrames::frames()
{
    return instance().m_frames;
}

TerminalFrame *TerminalFrames::frameOf(const QWidget *content)
{
    for (TerminalFrame *frame : std::as_const(instance().m_frames)) {
        if (frame->holds(content))
            return frame;
    }
    return nullptr;
}

QList<QWidget *> TerminalFrames::contents()
{
    QList<QWidget *> all;
    for (TerminalFrame *frame : std::as_const(instance().m_frames))
        all.append(frame->contents());
    return all;
}

int TerminalFrames::tabCount()
{
    int tabs = 0;
    for (TerminalFrame *frame : std::as_const(instance().m_frames))
        tabs += frame->count();
    return tabs;
}

TerminalFrame *TerminalFrames::place(QWidget *content,
                                     const std::optional<QList<double>> &savedFrame, bool asTab)
{
    QM_ASSERT_MAIN_THREAD();
    TerminalFrames &registry = instance();
    if (asTab) {
        for (TerminalFrame *frame : std::as_const(registry.m_frames)) {
            if (!frame->isVisible() || frame->isMinimized())
                continue;
            frame->addContent(content);
            frame->select(content);
            // Emitted once the content sits in its tab, so a listener can already find its frame
            // with frameOf.
            Q_EMIT registry.contentAdded(content);
            registry.toFront(frame);
            WindowShow::bringForward(frame);
            return frame;
        }
    }
    // The frame in front, which a new frame would otherwise cover exactly.
    TerminalFrame *front = nullptr;
    for (TerminalFrame *each : std::as_const(registry.m_frames)) {
        if (each->isVisible() && !each->isMinimized()) {
            front = each;
            break;
        }
    }
    TerminalFrame *frame = registry.newFrame();
    frame->addContent(content);
    Q_EMIT registry.contentAdded(content);
    if (const std::optional<QRect> saved = WindowPlacement::savedRect(savedFrame))
        WindowShow::place(frame, saved, DefaultSize);
    else
        WindowShow::cascade(frame, DefaultSize, front);
    WindowShow::bringForward(frame);
    return frame;
}

bool TerminalFrames::bringForward(QWidget *content)
{
    QM_ASSERT_MAIN_THREAD();
    TerminalFrame *frame = frameOf(content);
    if (!frame)
        return false;
    frame->select(content);
    // The order is put right here at once, without waiting for the window's activation event.
    instance().toFront(frame);
    WindowShow::bringForward(frame);
    return true;
}

TerminalFrame *TerminalFrames::moveToNewWindow(QWidget *content)
{
    TerminalFrame *frame = frameOf(content);
    return frame ? frame->moveToNewWindow(content) : nullptr;
}

TerminalFrame *TerminalFrames::newFrame()
{
    auto *frame = new TerminalFrame;
    adopt(frame);
    return frame;
}

void TerminalFrames::adopt(TerminalFrame *frame)
{
    // A new frame is shown in front of the others.
    m_frames.prepend(frame);
    frame->installEventFilter(this);
    // By the time destroyed is emitted the TerminalFrame part is gone, so the pointer is only
    // compared, not used.
    connect(frame, &QObject::destroyed, this, [this, frame] { m_frames.removeAll(frame); });
    connect(frame, &TerminalFrame::contentClosed, this, &TerminalFrames::contentRemoved);
    // The frame makes the new window itself, without newFrame, so it is adopted here; tabs later
    // moved out of that one are then followed too. Adopting comes before contentMoved so that
    // frameOf finds the content's new frame in a listener.
    connect(frame, &TerminalFrame::movedToNewWindow, this,
            [this](QWidget *content, TerminalFrame *to) {
                adopt(to);
                Q_EMIT contentMoved(content, to);
            });
}

void TerminalFrames::toFront(TerminalFrame *frame)
{
    // With frames A, B, C and C activated, at is 2 and the order becomes C, A, B. A frame already
    // first (0) or not listed (-1) changes nothing.
    const qsizetype at = m_frames.indexOf(frame);
    if (at > 0)
        m_frames.move(at, 0);
}

bool TerminalFrames::eventFilter(QObject *watched, QEvent *event)
{
    // The cast holds because adopt installs this filter on frames only.
    if (event->type() == QEvent::WindowActivate)
        toFront(static_cast<TerminalFrame *>(watched));
    return QObject::eventFilter(watched, event);
}
