/*
 * Passes the kit's intro window a title, the settings and a callback that builds the page content.
 */
#include "app/ui/QuillmereIntro.h"

#include "app/ui/IntroContent.h"
#include "kit/ui/IntroWindow.h"

#include <QCoreApplication>

namespace QuillmereIntro {

void open(HostStore &store, Defaults &settings)
{
    IntroWindow::open(
        QCoreApplication::translate("QuillmereIntro", "Welcome to Quillmere"),
        [&store, &settings](const std::function<void()> &close) -> QWidget * {
            // Both references are captured, so they must outlive this callback.
            return new IntroContent(store, settings, close);
        },
        settings);
}

} // namespace QuillmereIntro
