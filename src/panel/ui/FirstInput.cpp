/*
 * Filters the application's events until a key or mouse press reaches a widget in the watched
 * window, emits pressed() once, and lets every event go on.
 */
#include "panel/ui/FirstInput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

FirstInput::FirstInput(QWidget *within) : QObject(within), m_within(within)
{
    QCoreApplication::instance()->installEventFilter(this);
}

FirstInput::~FirstInput()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool FirstInput::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (m_told || (type != QEvent::KeyPress && type != QEvent::MouseButtonPress))
        return false;
    const auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != m_within->window())
        return false;
    // Set before the signal, so that input arriving while a slot runs isn't told again.
    m_told = true;
    Q_EMIT pressed();
    return false;
}
