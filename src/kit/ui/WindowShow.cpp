#include "kit/ui/WindowShow.h"

#include "kit/WindowCentering.h"
#include "kit/ui/Activation.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
// Shown, not minimized, in front and with the keyboard.
void toFront(QWidget *window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    Activation::becomeRegular(window);
}
} // namespace

namespace WindowShow {
void showCentered(QWidget *window, const QSize &size, QScreen *on)
{
    window->resize(size);
    QScreen *screen = on ? on : QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        // The frame is the window with its decorations, once the window system has them;
        // before the first showing it is the content alone.
        const QSize frame = window->frameGeometry().size();
        window->move(WindowCentering::origin(screen->availableGeometry(), frame));
    }
    toFront(window);
}

void bringForward(QWidget *window)
{
    toFront(window);
}
} // namespace WindowShow
