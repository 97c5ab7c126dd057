#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Tells which window a widget is in: reports the window once each time the widget arrives in
// a window other than the last one reported, on a later turn of the event loop (never from
// inside the move). A move out of a window and back into the same one reports nothing. It
// notices moves of the widget and of any of its parents. Main thread only.
class WindowAccessor : public QObject {
    Q_OBJECT
public:
    // Watches view, whose child it becomes.
    explicit WindowAccessor(QWidget *view);

    // The window last reported; none once that window has gone.
    QWidget *told() const { return m_told; }

Q_SIGNALS:
    void windowChanged(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The window the view is in: its top-level ancestor, or the view itself while it is
    // shown as a window of its own; none while it is nowhere.
    QWidget *currentWindow() const;
    void check();
    void watchAncestors();

    QWidget *m_view;
    QPointer<QWidget> m_told;
    QList<QPointer<QWidget>> m_watched;
};
