#pragma once

#include <QPointer>
#include <QWidget>

class WindowAccessor;

// A backdrop that asks the desktop to blur what lies behind the window where this widget is,
// for a terminal whose background is see-through. The window must be translucent for the
// blur to show. On X11 it sets the window's _KDE_NET_WM_BLUR_BEHIND_REGION to the area of
// every such backdrop shown in the window (compositors that know the property blur it); on
// other platforms it draws nothing and asks for nothing.
class BehindWindowBlur : public QWidget {
    Q_OBJECT
public:
    explicit BehindWindowBlur(QWidget *parent = nullptr);
    ~BehindWindowBlur() override;

    // Whether this platform can ask for the blur at all.
    static bool supported();
    // The blurred area of a window, in its own pixels, as the property holds it: x, y,
    // width, height of each backdrop shown in it.
    static QList<quint32> region(QWidget *window);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleUpdate();
    static void updateWindow(QWidget *window);

    WindowAccessor *m_accessor;
    QPointer<QWidget> m_window;
    bool m_pending = false;
};
