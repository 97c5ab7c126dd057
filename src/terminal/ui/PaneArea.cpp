#include "terminal/ui/PaneArea.h"

#include "model/HostStore.h"
#include "platform/MainThread.h"
#include "terminal/OfferedPasswords.h"
#include "terminal/WindowPanes.h"
#include "terminal/ui/PaneView.h"
#include "terminal/ui/QuillmereTerminalView.h"
#include "terminal/ui/TypingAlong.h"

#include <QApplication>
#include <QPointer>
#include <QSet>
#include <QSplitter>
#include <QVBoxLayout>
#include <numeric>

namespace {
// What a new split's children each ask for: equal, and more than any screen holds, so that
// the splitter shares whatever room it gets equally.
constexpr int EvenShare = 1 << 20;
} // namespace

PaneArea::PaneArea(WindowPanes &panes, ControlPath controlPath, const Defaults &settings,
                   HostStore &store, QWidget *parent)
    : QWidget(parent), m_panes(panes), m_controlPath(std::move(controlPath)), m_settings(settings),
      m_store(store), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    connect(&m_panes, &WindowPanes::layoutChanged, this, qOverload<>(&PaneArea::draw));
    connect(&m_panes, &WindowPanes::broadcastChanged, this, &PaneArea::updateTypingAlong);
    connect(&m_panes, &WindowPanes::mutedChanged, this, &PaneArea::updateTypingAlong);
    connect(&m_store, &HostStore::hostsChanged, this, &PaneArea::updateHosts);
    connect(&m_store, &HostStore::passwordsChanged, this, &PaneArea::updatePasswords);
    draw();
}

PaneArea::~PaneArea() = default;

void PaneArea::setEdges(const PaneEdges &edges)
{
    if (edges == m_edges)
        return;
    m_edges = edges;
    draw();
}

void PaneArea::setWindowCorner(double radius)
{
    if (radius == m_windowCorner)
        return;
    m_windowCorner = radius;
    updateCorners();
}

PaneView *PaneArea::paneView(const QUuid &id) const
{
    return m_views.value(id);
}

QuillmereTerminalView *PaneArea::terminalView(const QUuid &id) const
{
    const PaneView *view = paneView(id);
    return view ? view->terminalView() : nullptr;
}

QuillmereTerminalView *PaneArea::terminalView(const TerminalSession *session) const
{
    if (!session)
        return nullptr;
    for (const PaneView *pane : m_views) {
        QuillmereTerminalView *view = pane->terminalView();
        if (view && view->session() == session)
            return view;
    }
    return nullptr;
}

QUuid PaneArea::paneAt(const QWidget *widget) const
{
    for (const QWidget *at = widget; at && at != this; at = at->parentWidget()) {
        for (auto it = m_views.cbegin(); it != m_views.cend(); ++it) {
            if (it.value() == at)
                return it.key();
        }
    }
    return {};
}

void PaneArea::draw()
{
    QM_ASSERT_MAIN_THREAD();
    // Moving a view to another splitter takes the keyboard focus from the terminal in it.
    QPointer<QWidget> focus = QApplication::focusWidget();
    if (focus && !isAncestorOf(focus))
        focus = nullptr;

    const QSet<QUuid> before = QSet<QUuid>(m_views.keyBegin(), m_views.keyEnd()) +
                               QSet<QUuid>(m_splitters.keyBegin(), m_splitters.keyEnd());
    QList<QSplitter *> made;
    QSet<QUuid> seen;
    QWidget *root = draw(m_panes.layout(), m_edges, made, seen);
    if (root != m_root) {
        if (m_root)
            m_layout->removeWidget(m_root);
        m_layout->addWidget(root);
        m_root = root;
    }
    root->show();
    for (QSplitter *splitter : made)
        splitter->setSizes(QList<int>(splitter->count(), EvenShare));

    for (const QUuid &id : before - seen) {
        if (QWidget *view = m_views.take(id)) {
            m_hosts.remove(id);
            m_paneEdges.remove(id);
            discard(view);
        } else if (QWidget *splitter = m_splitters.take(id)) {
            discard(splitter);
        }
    }
    updateTypingAlong();
    if (focus && focus->isVisible() && !focus->hasFocus())
        focus->setFocus(Qt::OtherFocusReason);
}

QWidget *PaneArea::draw(const PaneLayout &layout, const PaneEdges &edges, QList<QSplitter *> &made,
                        QSet<QUuid> &seen)
{
    seen.insert(layout.id());
    if (layout.isPane()) {
        const Pane &pane = layout.pane();
        PaneView *view = m_views.value(pane.id);
        if (!view)
            view = makeView(pane);
        m_paneEdges.insert(pane.id, edges);
        const PaneEdges::Corners corners = edges.bottomCorners(m_windowCorner);
        view->setBottomCorners(corners.leading, corners.trailing);
        return view;
    }

    // Where the user left the dividers of a split that keeps its children's number: a pane
    // that becomes a split there keeps its room.
    QSplitter *splitter = m_splitters.value(layout.id());
    const QList<int> sizes = splitter ? splitter->sizes() : QList<int>();
    if (!splitter)
        splitter = newSplitter(layout, made);
    const std::vector<PaneLayout> &children = layout.children();
    const int count = int(children.size());
    for (int i = 0; i < count; ++i) {
        const PaneLayout &childLayout = children[size_t(i)];
        // A pane that becomes a split: the new splitter takes the pane's place, and its room,
        // before the pane moves into it. Taking the pane out first would give its room to the
        // panes beside it and back again, each redrawn and its program told of two sizes.
        QWidget *placed = i < splitter->count() ? splitter->widget(i) : nullptr;
        if (placed && !childLayout.isPane() && !m_splitters.contains(childLayout.id()) &&
            childLayout.pane(paneAt(placed)))
            splitter->replaceWidget(i, newSplitter(childLayout, made));
        QWidget *child = draw(childLayout, edges.child(layout.vertical(), i, count), made, seen);
        // Taken from wherever it was, or moved within this splitter: either way the same
        // widget, so the session in it goes on. A split that dissolves into what it held
        // hands over its place the same way.
        placed = i < splitter->count() ? splitter->widget(i) : nullptr;
        if (placed != child) {
            if (placed && placed->isAncestorOf(child))
                splitter->replaceWidget(i, child);
            else
                splitter->insertWidget(i, child);
        }
        child->show();
    }
    // Whatever is left after the children has left this split: it is either placed again
    // further on, or it goes.
    while (splitter->count() > count) {
        QWidget *gone = splitter->widget(count);
        gone->hide();
        gone->setParent(this);
    }
    if (sizes.size() == count && std::accumulate(sizes.begin(), sizes.end(), 0) > 0)
        splitter->setSizes(sizes);
    return splitter;
}

QSplitter *PaneArea::newSplitter(const PaneLayout &layout, QList<QSplitter *> &made)
{
    auto *splitter = new QSplitter(layout.vertical() ? Qt::Vertical : Qt::Horizontal, this);
    // As the system's split views: a pane is never squeezed out of sight.
    splitter->setChildrenCollapsible(false);
    m_splitters.insert(layout.id(), splitter);
    made.append(splitter);
    return splitter;
}

PaneView *PaneArea::makeView(const Pane &pane)
{
    const QUuid id = pane.id;
    const Host host = m_panes.live(pane.host);
    // Entered in the window's sockets before the first ssh starts on it.
    auto *view = new PaneView(pane.ref, host, m_controlPath(host), m_settings, m_store, this);
    m_views.insert(id, view);
    m_hosts.insert(id, host);
    view->setPasswords(OfferedPasswords::of(pane.host, m_store));
    // A paste or a snippet goes along to the views of this area's panes.
    view->setTypingAlong(TypingAlong(&m_panes.broadcastGroup(),
                                     [area = QPointer(this)](const TerminalSession *session) {
                                         return area ? area->terminalView(session) : nullptr;
                                     }));
    connect(view, &PaneView::toggleMute, this, [this, id] { m_panes.toggleMute(id); });
    connect(view, &PaneView::titleChanged, this,
            [this, id](const QString &title) { m_panes.setTitle(id, title); });
    connect(view, &PaneView::closePane, this, [this, id] { m_panes.close(id); });
    connect(view, &PaneView::manageSnippets, this, &PaneArea::manageSnippets);
    connect(view, &PaneView::passwordChosen, this,
            [this, id](const QString &reference) { Q_EMIT passwordChosen(id, reference); });
    connect(view, &PaneView::autofillRequested, this, [this, id] { Q_EMIT autofillRequested(id); });
    return view;
}

void PaneArea::discard(QWidget *widget)
{
    // Later, not now: a pane's own Close Pane button may be what brought us here. Until then
    // it is out of sight and out of the tree.
    if (m_layout->indexOf(widget) >= 0)
        m_layout->removeWidget(widget);
    widget->hide();
    if (widget->parentWidget() != this)
        widget->setParent(this);
    widget->deleteLater();
}

void PaneArea::updateCorners()
{
    for (auto it = m_paneEdges.cbegin(); it != m_paneEdges.cend(); ++it) {
        if (PaneView *view = m_views.value(it.key())) {
            const PaneEdges::Corners corners = it.value().bottomCorners(m_windowCorner);
            view->setBottomCorners(corners.leading, corners.trailing);
        }
    }
}

void PaneArea::updateTypingAlong()
{
    const bool several = m_panes.panes().size() > 1;
    const bool broadcasting = m_panes.broadcast() && several;
    for (auto it = m_views.cbegin(); it != m_views.cend(); ++it) {
        it.value()->setBroadcasting(broadcasting);
        it.value()->setMuted(m_panes.isMuted(it.key()));
        it.value()->setCanClose(several);
    }
}

void PaneArea::updateHosts()
{
    for (const Pane &pane : m_panes.panes()) {
        PaneView *view = m_views.value(pane.id);
        if (!view)
            continue;
        const Host host = m_panes.live(pane.host);
        if (host != m_hosts.value(pane.id)) {
            m_hosts.insert(pane.id, host);
            view->setHost(host);
            // The edited server's socket, for the pane's next session.
            view->setControlPath(m_controlPath(host));
        }
    }
    updatePasswords();
}

void PaneArea::updatePasswords()
{
    for (const Pane &pane : m_panes.panes()) {
        if (PaneView *view = m_views.value(pane.id))
            view->setPasswords(OfferedPasswords::of(pane.host, m_store));
    }
}
