#pragma once

#include <QEvent>
#include <QObject>

// Counts the events of one type an object gets (resizes, paints, queued calls).
class EventCount : public QObject {
public:
    EventCount(QObject *object, QEvent::Type type) : m_type(type)
    {
        object->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == m_type;
        return false;
    }

private:
    const QEvent::Type m_type;
};
