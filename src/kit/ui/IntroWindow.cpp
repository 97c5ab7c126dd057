/*
 * Keeps the intro window in one shared guarded pointer, which open, window and the close callback
 * read. open builds a frame around the caller's content when there is no window, then shows it
 * either way. Closing the frame stores that the introduction was seen and clears the pointer, and
 * the frame then deletes itself.
 */
#include "kit/ui/IntroWindow.h"

#include "kit/AppSettings.h"
#include "kit/ui/Activation.h"
#include "kit/ui/FixedSizeController.h"
#include "kit/ui/IntroSteps.h"
#include "kit/ui/WindowShow.h"
#include "platform/Defaults.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>

namespace IntroWindow {

namespace {

class Frame : public QWidget {
public:
    explicit Frame(Defaults &settings)
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint),
          m_settings(&settings)
    {
        setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    void closeEvent(QCloseEvent *event) override;

    // Escape closes it, as it closes a dialog.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }

    // A press on the background (not taken by a control) moves the window.
    void mousePressEvent(QMouseEvent *event) override
    {
        // There is no window handle before the native window exists, and the platform may refuse
        // the move. The press then gets its default handling.
        if (event->button() == Qt::LeftButton && windowHandle() &&
            windowHandle()->startSystemMove())
            return;
        QWidget::mousePressEvent(event);
    }

private:
    // Becomes null if the settings are destroyed first, which closeEvent checks for.
    QPointer<Defaults> m_settings;
};

QPointer<Frame> &current()
{
    static QPointer<Frame> frame;
    return frame;
}

void Frame::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // An ignored event means the window stays open, so nothing may be recorded.
    if (!event->isAccepted())
        return;
    if (m_settings)
        m_settings->set(Settings::IntroSeen, true);
    // Deletion on close is deferred, so the guarded pointer would still lead to this closing
    // frame, and open would reuse it.
    if (current() == this)
        current() = nullptr;
    Activation::update(this);
}

} // namespace

bool isSeen(const Defaults &settings)
{
    return settings.get(Settings::IntroSeen);
}

void open(const QString &title, const Content &content, Defaults &settings)
{
    Frame *frame = current();
    if (!frame) {
        frame = new Frame(settings);
        frame->setWindowTitle(title);
        // Looks the window up when called instead of capturing the frame, so a copy kept after
        // closing does nothing.
        const auto close = [] {
            if (Frame *open = current())
                open->close();
        };
        QWidget *root = content ? content(close) : nullptr;
        auto *layout = new QVBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(fixedSizeController(root ? root : new QWidget, IntroSteps::size()));
        frame->setFixedSize(IntroSteps::size()); // neither resizable nor minimizable
        current() = frame;
    }
    WindowShow::showCentered(frame, IntroSteps::size());
}

QWidget *window()
{
    return current();
}

} // namespace IntroWindow
