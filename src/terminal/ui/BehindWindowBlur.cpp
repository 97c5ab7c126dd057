/*
 * Keeps a window property in step with the backdrops inside that window. WindowAccessor reports
 * the window, whose events are then filtered; those events and the widget's own lead to
 * scheduleUpdate(), which defers one updateWindow() to the event loop. That call gathers the area
 * of all backdrops in the window through region(), so any one of them can write the property for
 * the others.
 */
#include "terminal/ui/BehindWindowBlur.h"

#include "kit/ui/X11.h"
#include "terminal/ui/WindowAccessor.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

BehindWindowBlur::BehindWindowBlur(QWidget *parent)
    : QWidget(parent), m_accessor(new WindowAccessor(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    connect(m_accessor, &WindowAccessor::windowChanged, this, [this](QWidget *window) {
        if (m_window)
            m_window->removeEventFilter(this);
        QWidget *previous = m_window;
        m_window = window;
        window->installEventFilter(this);
        // The window left behind is written at once, so its property no longer includes this
        // backdrop.
        if (previous)
            updateWindow(previous);
        scheduleUpdate();
    });
}

BehindWindowBlur::~BehindWindowBlur()
{
    // The rest of the window is asked for again once this one has left it.
    if (QWidget *window = m_window; window && supported())
        QTimer::singleShot(0, window, [window] { updateWindow(window); });
}

bool BehindWindowBlur::supported()
{
#ifdef QUILLMERE_X11
    return X11::connection() != nullptr;
#else
    return false;
#endif
}

QList<quint32> BehindWindowBlur::region(QWidget *window)
{
    QList<quint32> rects;
    if (!window)
        return rects;
    // Widget coordinates are scaled to device pixels: at a ratio of 1.5, a backdrop at 10, 20 of
    // size 100 by 40 gives 15, 30, 150, 60.
    const qreal ratio = window->devicePixelRatioF();
    for (BehindWindowBlur *blur : window->findChildren<BehindWindowBlur *>()) {
        if (!blur->isVisibleTo(window) || blur->width() <= 0 || blur->height() <= 0)
            continue;
        const QRect area(blur->mapTo(window, QPoint(0, 0)), blur->size());
        rects << quint32(qRound(area.x() * ratio)) << quint32(qRound(area.y() * ratio))
              << quint32(qRound(area.width() * ratio)) << quint32(qRound(area.height() * ratio));
    }
    return rects;
}

void BehindWindowBlur::updateWindow(QWidget *window)
{
#ifdef QUILLMERE_X11
    xcb_connection_t *connection = X11::connection();
    // Without a native window there is nothing to set yet, and winId() below would force one into
    // being. The window's Show event schedules another try.
    if (!connection || !window || !window->windowHandle())
        return;
    const xcb_atom_t atom =
        X11::atom(connection, QByteArrayLiteral("_KDE_NET_WM_BLUR_BEHIND_REGION"));
    if (atom == XCB_ATOM_NONE)
        return;
    const auto id = xcb_window_t(window->winId());
    const QList<quint32> rects = region(window);
    // An empty property would blur the whole window: no backdrop shown means no property.
    if (rects.isEmpty())
        xcb_delete_property(connection, id, atom);
    else
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom, XCB_ATOM_CARDINAL, 32,
                            uint32_t(rects.size()), rects.constData());
    // xcb buffers requests; without the flush the change could wait until something else is sent.
    xcb_flush(connection);
#else
    Q_UNUSED(window);
#endif
}

void BehindWindowBlur::scheduleUpdate()
{
    // One pending call serves a whole burst, such as the many Move and Resize events of a drag.
    if (m_pending || !supported())
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        m_pending = false;
        // m_window is read when the timer fires, so it is the current window, or null if that has
        // gone, which updateWindow() accepts.
        updateWindow(m_window);
    });
}

bool BehindWindowBlur::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
        scheduleUpdate();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool BehindWindowBlur::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest ||
        event->type() == QEvent::Show)
        scheduleUpdate();
    // The window's events are only watched; returning true would keep them from the window.
    return false;
}
