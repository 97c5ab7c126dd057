/*
 * Builds the About window and shows it. open() builds it when the pointer behind kept() is empty
 * and otherwise shows the one it finds there; window() reads the same pointer. The panel fills the
 * window and carries an event filter that turns a left press into a window move.
 */
#include "app/ui/AboutWindow.h"

#include "kit/ui/AboutView.h"
#include "kit/ui/FixedSizeController.h"
#include "kit/ui/WindowShow.h"
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The panel has no controls to speak of: the whole of it moves the window.
class BackgroundDrag : public QObject {
public:
    using QObject::QObject;

protected:
    // Leaves the drag to the window system. The result of startSystemMove() decides whether the
    // press is consumed: where such a move is not supported, the view still gets the press.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            auto *widget = qobject_cast<QWidget *>(watched);
            // windowHandle() is null until the top-level widget has a native window.
            if (widget && widget->window()->windowHandle())
                return widget->window()->windowHandle()->startSystemMove();
        }
        return false;
    }
};

QPointer<QWidget> &kept()
{
    // The QPointer empties itself when the window is destroyed, so the next open() builds a new
    // one instead of using a dead pointer.
    static QPointer<QWidget> window;
    return window;
}

QWidget *build()
{
    const QString rights =
        QCoreApplication::translate("AboutWindow", "Copyright © 2026 The Quillmere authors");
    auto *view =
        new AboutView(QStringLiteral("Quillmere"), rights, std::nullopt, AboutWindow::colors());
    // The view is the filter's parent and deletes it along with itself.
    view->installEventFilter(new BackgroundDrag(view));

    // CustomizeWindowHint drops the default title bar buttons, so only those named here are asked
    // for: a title and a close button, nothing to resize by.
    auto *window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint |
                                            Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    window->setObjectName(QStringLiteral("about"));
    window->setWindowTitle(QCoreApplication::translate("AboutWindow", "About Quillmere"));
    // Closing has to hide the window only, because kept() hands the same widget out again.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fixedSizeController(view, AboutView::size()));
    window->setFixedSize(AboutView::size());
    return window;
}

} // namespace

namespace AboutWindow {

QPair<QColor, QColor> colors()
{
    static const QPair<QColor, QColor> pair{QColor::fromRgbF(1.0f, 0.69f, 0.231f),
                                            QColor::fromRgbF(1.0f, 0.45f, 0.15f)};
    return pair;
}

void open()
{
    QM_ASSERT_MAIN_THREAD();
    if (!kept())
        kept() = build();
    WindowShow::showCentered(kept(), AboutView::size());
}

QWidget *window()
{
    return kept();
}

} // namespace AboutWindow
