/*
 * Follows a widget between windows by filtering events on it and its ancestors. A parent change
 * rebuilds the watched chain before check() compares the current window with the last one told.
 */
#include "terminal/ui/WindowAccessor.h"

#include "platform/MainThread.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

WindowAccessor::WindowAccessor(QWidget *view) : QObject(view), m_view(view)
{
    QM_ASSERT_MAIN_THREAD();
    watchAncestors();
    check();
}

QWidget *WindowAccessor::currentWindow() const
{
    QWidget *window = m_view->window();
    // window() gives a view without a parent itself, so while hidden it counts as being in no
    // window.
    if (window == m_view && !m_view->isVisible())
        return nullptr;
    return window;
}

void WindowAccessor::watchAncestors()
{
    // The old chain is released first, or former ancestors would go on triggering checks.
    for (const QPointer<QWidget> &widget : std::as_const(m_watched)) {
        if (widget)
            widget->removeEventFilter(this);
    }
    m_watched.clear();
    for (QWidget *widget = m_view; widget; widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        m_watched.append(widget);
    }
}

bool WindowAccessor::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        watchAncestors();
        check();
        break;
    case QEvent::Show:
        check();
        break;
    default:
        break;
    }
    return false;
}

void WindowAccessor::check()
{
    QM_ASSERT_MAIN_THREAD();
    QWidget *window = currentWindow();
    if (!window || window == m_told)
        return;
    // Set before the signal goes out, so events arriving meanwhile do not queue a second report.
    m_told = window;
    // Later, so that whoever moved the view finishes before anyone hears of it.
    QTimer::singleShot(0, this, [this, window = QPointer<QWidget>(window)] {
        QM_ASSERT_MAIN_THREAD();
        if (window)
            Q_EMIT windowChanged(window);
    });
}
