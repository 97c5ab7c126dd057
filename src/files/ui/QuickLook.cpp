#include "files/ui/QuickLook.h"

#include "files/ui/PreviewWindow.h"
#include "kit/ui/WindowShow.h"
#include "platform/MainThread.h"

#include <QApplication>

namespace {
// The size of a new preview window, made smaller where the screen is.
constexpr QSize startSize(720, 540);
} // namespace

QuickLook &QuickLook::shared()
{
    QM_ASSERT_MAIN_THREAD();
    // Lives for the rest of the process, as does the list it keeps.
    static QuickLook *one = new QuickLook;
    return *one;
}

PreviewWindow *QuickLook::window() const
{
    return m_window;
}

bool QuickLook::isShown() const
{
    return m_window && m_window->isVisible();
}

PreviewWindow *QuickLook::panel()
{
    QWidget *over = QApplication::activeWindow();
    if (over && m_window && over == m_window)
        over = m_window->parentWidget();
    if (!m_window) {
        m_window = new PreviewWindow(over);
        m_placed = false;
    } else if (over && !m_window->isVisible() && m_window->parentWidget() != over) {
        // Stands over the window it is opened from; a shown window is never moved.
        m_window->setParent(over, m_window->windowFlags());
        m_placed = false;
    }
    return m_window;
}

void QuickLook::show(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return;
    QuickLook &self = shared();
    PreviewWindow *window = self.panel();
    self.m_urls = urls;
    window->reload();
    if (window->isVisible())
        return;
    if (!self.m_placed) {
        QSize size = startSize;
        const QSize room = WindowShow::room(window);
        if (room.isValid())
            size = size.boundedTo(room);
        WindowShow::place(window, std::nullopt, size, window->parentWidget());
        self.m_placed = true;
    }
    WindowShow::bringForward(window);
}

void QuickLook::toggle(const QList<QUrl> &urls)
{
    QuickLook &self = shared();
    if (self.isShown()) {
        self.m_window->hide();
        return;
    }
    show(urls);
}
