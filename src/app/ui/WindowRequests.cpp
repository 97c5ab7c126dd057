/*
 * Joins the terminal windows' editServer signal to the host editor and keeps each window's editing
 * state in step with it. answerPlaced() passes on windows as frames receive them; answer() makes
 * the connection.
 */
#include "app/ui/WindowRequests.h"

#include "app/ui/HostEditor.h"
#include "platform/MainThread.h"
#include "terminal/ui/TerminalFrames.h"
#include "window/ui/TerminalWindow.h"

namespace WindowRequests {

void answer(TerminalWindow *window)
{
    QM_ASSERT_MAIN_THREAD();
    QObject::connect(window, &TerminalWindow::editServer, window, [window](const Host &host) {
        bool opened = false;
        HostEditor *editor =
            HostEditor::present(host, window->store(), window->settings(), window, &opened);
        // Without a newly opened editor there is no closing to wait for, so the editing state ends
        // at once.
        if (!opened) {
            window->state().setEditingHost(std::nullopt);
            return;
        }
        QObject::connect(editor, &QDialog::finished, window,
                         [window] { window->state().setEditingHost(std::nullopt); });
    });
}

void answerPlaced(QObject *context)
{
    QObject::connect(&TerminalFrames::instance(), &TerminalFrames::contentAdded, context,
                     [](QWidget *content) {
                         // Frames may hold other content, which is skipped.
                         if (auto *window = qobject_cast<TerminalWindow *>(content))
                             answer(window);
                     });
}

} // namespace WindowRequests
