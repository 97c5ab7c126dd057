#include "app/ProductDefaults.h"
#include "app/SingleInstance.h"
#include "app/ui/Appearance.h"
#include "app/ui/QuillmereApp.h"
#include "app/ui/QuillmereCommands.h"
#include "kit/AppLanguage.h"
#include "kit/AppSettings.h"
#include "platform/Defaults.h"
#include "platform/Logging.h"
#include "platform/ProcessHardening.h"
#include "platform/TerminationSignals.h"
#include "platform/TildePath.h"
#include "remote/Askpass.h"
#include "remote/ui/AskpassDialog.h"
#include "terminal/SessionLogs.h"
#include "terminal/TerminalSettings.h"

#include <QApplication>
#include <QDBusConnection>
#include <QIcon>
#include <QProcessEnvironment>
#include <cstdio>

int main(int argc, char *argv[])
{
    // Before anything reads a password: no core file, no same-user ptrace.
    const bool hardened = ProcessHardening::apply();

    // ssh runs this program as its askpass helper with QUILLMERE_ASKPASS set (empty for a
    // server without a name): one question, answered before any setting, bus or window is
    // touched, and no hand-over to a running instance, which would never answer.
    if (qEnvironmentVariableIsSet(Askpass::ModeVariable))
        Askpass::run(qEnvironmentVariable(Askpass::ModeVariable), argc, argv, &AskpassDialog::ask);

    // The launcher's tokens for this start, read before Qt takes one of them out of the
    // environment: they go to the running instance, or with this instance's first window, and
    // stay out of the environment that every child would inherit.
    const QProcessEnvironment launch = QProcessEnvironment::systemEnvironment();
    qunsetenv("XDG_ACTIVATION_TOKEN");
    qunsetenv("DESKTOP_STARTUP_ID");

    QApplication app(argc, argv);
    if (!hardened)
        qCWarning(lcApp) << "Could not mark the process undumpable; a core file may hold secrets";
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QApplication::setDesktopFileName(QStringLiteral("app.quillmere"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app.quillmere.png")));

    // One running instance writes the settings: a later start hands over and ends before
    // it reads or writes any.
    SingleInstance instance(QDBusConnection::sessionBus());
    switch (instance.claim(launch)) {
    case SingleInstance::Outcome::Primary:
        break;
    case SingleInstance::Outcome::Alone:
        qCInfo(lcApp) << "Running without a single-instance check:" << instance.detail();
        break;
    case SingleInstance::Outcome::HandedOver:
        return 0;
    case SingleInstance::Outcome::NoAnswer:
        qCWarning(lcApp) << "The running instance did not answer:" << instance.detail();
        std::fprintf(stderr, "%s\n",
                     qUtf8Printable(QCoreApplication::translate(
                         "main", "Quillmere is already running but does not respond. Quit it "
                                 "or end its process, then start Quillmere again.")));
        return 1;
    }

    Defaults &settings = Defaults::shared();
    Settings::registerDefaults(settings);
    // The settings window opens on its first pane unless a window asks for another.
    settings.remove(Settings::SettingsPane);
    // Before the first window, so that Qt's own texts and number forms follow the choice.
    AppLanguage::install(settings);
    Prefs::applyAppearance();
    // Session logs whose join did not finish last time (the quit cut it short).
    SessionLogs::retryLeftovers(TildePath::expand(settings.get(Settings::LogDirectory)));

    QuillmereApp quillmere(settings);
    // The menu bar of the server list and of every terminal frame; gone before the windows.
    QuillmereCommands commands(quillmere, settings);
    QObject::connect(
        &instance, &SingleInstance::activated, &quillmere,
        [&quillmere](const QVariantMap &platformData) { quillmere.activate(platformData); });
    // Told to end by a signal (a logout without a session manager, kill, Ctrl+C in a
    // terminal): a confirmed quit that asks nothing.
    TerminationSignals endSignals;
    QObject::connect(&endSignals, &TerminationSignals::received, &quillmere,
                     &QuillmereApp::quitNow);
    quillmere.activate(SingleInstance::platformData(launch));
    return app.exec();
}
