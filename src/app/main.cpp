#include "app/HostListWindow.h"
#include "app/Prefs.h"
#include "platform/Defaults.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QApplication::setDesktopFileName(QStringLiteral("app.quillmere"));

    Prefs::registerDefaults(Defaults::shared());

    HostListWindow window;
    window.show();
    return app.exec();
}
