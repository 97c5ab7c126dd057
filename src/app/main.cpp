#include "app/ui/HostListWindow.h"
#include "kit/AppLanguage.h"
#include "model/HostStore.h"
#include "model/OpenWindows.h"
#include "model/PrefKeys.h"
#include "model/Prefs.h"
#include "platform/Defaults.h"
#include "platform/Logging.h"
#include "platform/ProcessHardening.h"
#include "platform/TildePath.h"
#include "terminal/SessionLogs.h"
#include "terminal/ui/TerminalRef.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Before anything reads a password: no core file, no same-user ptrace.
    const bool hardened = ProcessHardening::apply();
    QApplication app(argc, argv);
    if (!hardened)
        qCWarning(lcApp) << "Could not mark the process undumpable; a core file may hold secrets";
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QApplication::setDesktopFileName(QStringLiteral("app.quillmere"));

    Prefs::registerDefaults(Defaults::shared());
    // Before the first window, so that Qt's own texts and number forms follow the choice.
    AppLanguage::install(Defaults::shared());
    // Session logs whose join did not finish last time (the quit cut it short).
    SessionLogs::retryLeftovers(TildePath::expand(Defaults::shared().string(Prefs::LogDirectory)));
    QObject::connect(&app, &QApplication::aboutToQuit, [] { TerminalRef::joinAllLogs(); });

    HostStore store(Defaults::shared());
    OpenWindows openWindows(Defaults::shared());
    HostListWindow window(store, Defaults::shared(), openWindows);
    window.show();
    return app.exec();
}
