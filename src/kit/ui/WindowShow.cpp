#include "kit/ui/WindowShow.h"

#include "kit/WindowPlacement.h"
#include "kit/ui/Activation.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QWidget>

namespace {
// Shown, not minimized, in front and with the keyboard.
void toFront(QWidget *window, const Activation::LaunchTokens &tokens = {})
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    Activation::becomeRegular(window, tokens);
}

// A window the window system draws a title bar and borders around.
bool decorated(const QWidget *window)
{
    const Qt::WindowType type = window->windowType();
    return (type == Qt::Window || type == Qt::Dialog) &&
           !window->windowFlags().testFlag(Qt::FramelessWindowHint);
}

QMargins decorationOf(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect content = window->geometry();
    return QMargins(content.left() - frame.left(), content.top() - frame.top(),
                    frame.right() - content.right(), frame.bottom() - content.bottom());
}

// What the window system draws around the window: its own once it has drawn it, else what it
// draws around another shown window of the application (one window manager draws them
// alike); none while nothing tells.
QMargins decoration(const QWidget *window)
{
    if (!decorated(window))
        return {};
    if (window->isVisible()) {
        if (const QMargins own = decorationOf(window); !own.isNull())
            return own;
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget *other : windows) {
        if (other == window || !other->isVisible() || !decorated(other))
            continue;
        if (const QMargins seen = decorationOf(other); !seen.isNull())
            return seen;
    }
    return {};
}

// The smallest the window's content can be made: its own minimum, and its layout's once that
// is in force.
QSize minimumOf(const QWidget *window)
{
    QSize minimum = window->minimumSize();
    const QLayout *layout = window->layout();
    if (layout && layout->sizeConstraint() != QLayout::SetNoConstraint)
        minimum = minimum.expandedTo(layout->totalMinimumSize());
    return minimum;
}

QList<QRect> freeAreas()
{
    QList<QRect> areas;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens)
        areas.append(screen->availableGeometry());
    return areas;
}

QScreen *pointerScreen()
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

// The screen holding the middle of a window, else the one the window system gave it.
QScreen *screenOf(const QWidget *window)
{
    QScreen *screen = QGuiApplication::screenAt(window->frameGeometry().center());
    return screen ? screen : window->screen();
}

// Places a window once more when the window system has drawn its frame, should that frame
// not fit where the window was placed without knowing it. Goes with the first look at it.
class Settle : public QObject {
public:
    static constexpr QLatin1StringView Name{"placementSettle"};

    explicit Settle(QWidget *window) : QObject(window)
    {
        setObjectName(Name);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
            break;
        default:
            return false;
        }
        auto *window = static_cast<QWidget *>(watched);
        if (!window->isVisible() || decorationOf(window).isNull())
            return false;
        window->removeEventFilter(this);
        deleteLater();
        WindowShow::keepOnScreen(window);
        return false;
    }
};

void placeOn(QWidget *window, const std::optional<QRect> &content, const QSize &size, QScreen *home,
             const QRect &over, const std::optional<QRect> &cascadeFrom = std::nullopt)
{
    WindowPlacement::Request request;
    request.content = content;
    request.size = size;
    request.cascadeFrom = cascadeFrom;
    request.minimum = minimumOf(window);
    request.home = home ? home->availableGeometry() : QRect();
    request.over = over;
    request.screens = freeAreas();
    request.decoration = decoration(window);
    const QRect placed = WindowPlacement::place(request);
    if (content) {
        window->setGeometry(placed);
    } else {
        // A new window is placed by its frame: where its decoration is not known yet, the
        // window system puts it around the content below and right of that corner.
        window->resize(placed.size());
        window->move(placed.marginsAdded(request.decoration).topLeft());
    }
    if (request.decoration.isNull() && decorated(window) && !window->isVisible() &&
        !window->findChild<QObject *>(Settle::Name, Qt::FindDirectChildrenOnly))
        new Settle(window);
}
} // namespace

namespace WindowShow {
void place(QWidget *window, const std::optional<QRect> &content, const QSize &size,
           const QWidget *parent)
{
    const QWidget *parentWindow = parent ? parent->window() : nullptr;
    if (parentWindow && parentWindow->isVisible())
        placeOn(window, content, size, screenOf(parentWindow), parentWindow->frameGeometry());
    else
        placeOn(window, content, size, pointerScreen(), QRect());
}

void cascade(QWidget *window, const QSize &size, const QWidget *front)
{
    if (!front || !front->isVisible()) {
        place(window, std::nullopt, size);
        return;
    }
    placeOn(window, std::nullopt, size, screenOf(front), QRect(), front->geometry());
}

void keepOnScreen(QWidget *window)
{
    WindowPlacement::Request request;
    request.content = window->geometry();
    request.minimum = minimumOf(window);
    QScreen *home = screenOf(window);
    request.home = home ? home->availableGeometry() : QRect();
    request.screens = freeAreas();
    request.decoration = decoration(window);
    const QRect placed = WindowPlacement::place(request);
    if (placed != window->geometry())
        window->setGeometry(placed);
}

QSize room(const QWidget *window)
{
    const QWidget *parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    QScreen *screen = window->isVisible()             ? screenOf(window)
                      : parent && parent->isVisible() ? screenOf(parent)
                                                      : pointerScreen();
    if (!screen)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return screen->availableGeometry().marginsRemoved(decoration(window)).size();
}

void showCentered(QWidget *window, const QSize &size, QScreen *on)
{
    placeOn(window, std::nullopt, size, on ? on : pointerScreen(), QRect());
    toFront(window);
}

void bringForward(QWidget *window, const Activation::LaunchTokens &tokens)
{
    toFront(window, tokens);
}
} // namespace WindowShow
