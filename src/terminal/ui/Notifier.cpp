/*
 * Ties each desktop notification to a window through a number stored as a dynamic property on the
 * widget. Posting numbers the target window and sends the number along; a click hands it back, and
 * the widget is searched for among those that still exist. No widget pointer is held between the
 * two, so a window closed meanwhile is simply not found.
 */
#include "terminal/ui/Notifier.h"

#include "platform/DesktopNotifications.h"
#include "terminal/ui/TerminalFrames.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace {

const char *const NumberProperty = "quillmereWindowNumber";

// Numbers a window on first use and returns the same number afterwards: the first gets 1, the next
// 2. 0 is left to mean no window.
quint64 numberOf(QWidget *window)
{
    if (!window)
        return 0;
    static quint64 next = 1;
    QVariant number = window->property(NumberProperty);
    if (!number.isValid()) {
        number = next++;
        window->setProperty(NumberProperty, number);
    }
    return number.toULongLong();
}

void frontOnClick()
{
    static bool installed = false;
    if (installed)
        return;
    // Set before connecting, so later posts add no second handler that would run again for the
    // same click.
    installed = true;
    QObject::connect(&DesktopNotifications::shared(), &DesktopNotifications::clicked, qApp,
                     [](quint64 number) {
                         QWidget *window = Notifier::windowNumbered(number);
                         if (!window)
                             return; // closed meanwhile: nothing to bring forward
                         if (!window->isWindow()) {
                             // A terminal window in a tab: its tab comes forward with it.
                             TerminalFrames::bringForward(window);
                             return;
                         }
                         // Clears only the minimized bit, so a maximized window comes back
                         // maximized.
                         window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
                         window->show();
                         window->raise();
                         window->activateWindow();
                     });
}

} // namespace

void Notifier::post(const QString &title, const QString &body, QWidget *window)
{
    frontOnClick();
    // The terminal window the pane is in, which may be one tab of several in its frame;
    // else the window itself.
    QWidget *target = window;
    while (target && !TerminalFrames::frameOf(target))
        target = target->parentWidget();
    if (!target && window)
        target = window->window();
    DesktopNotifications::shared().post(title, body, numberOf(target));
}

QWidget *Notifier::windowNumbered(unsigned long long number)
{
    // A widget without the property also reads as 0, so searching for 0 would return an unrelated,
    // unnumbered window.
    if (number == 0)
        return nullptr;
    for (QWidget *window : TerminalFrames::contents()) {
        if (window->property(NumberProperty).toULongLong() == number)
            return window;
    }
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->property(NumberProperty).toULongLong() == number)
            return window;
    }
    return nullptr;
}
