#pragma once

#include "TempSettings.h"
#include "TerminalWindowsClosing.h"
#include "app/ui/QuillmereApp.h"
#include "app/ui/QuillmereCommands.h"
#include "kit/AppSettings.h"
#include "kit/updates/ui/Updates.h"
#include "model/ServerSettings.h"
#include "platform/Defaults.h"

#include <QCoreApplication>
#include <QEvent>
#include <QUrl>
#include <memory>

// The whole application with its menu commands, as the tests of what the menu bar does see
// it: on settings of its own that are the process's (the look and the menu bar read those),
// without keep-alive probes, reachability, windows reopened from before or the first-run
// intro, and with an updater that has no feed. The test's private session bus must stand
// before it and go after it.
class AppCommandsFixture {
protected:
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<QuillmereApp> m_app;
    std::unique_ptr<Updates> m_updates;
    std::unique_ptr<QuillmereCommands> m_commands;

    Defaults &settings() { return m_settings->defaults(); }

    // For init() or initTestCase().
    void startApp()
    {
        m_settings =
            std::make_unique<TempSettings>(TempSettings::ProductDefaults | TempSettings::Shared);
        settings().set(Settings::KeepAlive, 0);
        settings().set(Settings::ShowStatus, false);
        settings().set(Settings::RestoreWindows, false);
        settings().set(Settings::IntroSeen, true);
        m_app = std::make_unique<QuillmereApp>(settings());
        Updater::Options notConfigured;
        notConfigured.feed = QUrl();
        makeCommands(notConfigured);
    }

    // The commands again, over an updater with these options.
    void makeCommands(Updater::Options options = {})
    {
        m_commands.reset();
        m_updates = std::make_unique<Updates>([](bool) {}, settings(), std::move(options));
        m_commands = std::make_unique<QuillmereCommands>(*m_app, settings(), *m_updates);
    }

    // For cleanup() or cleanupTestCase(): the windows close, then the application goes, and
    // what it let go is deleted before the settings it read.
    void endApp()
    {
        closeTerminalWindows();
        m_commands.reset();
        m_app.reset();
        m_updates.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_settings.reset();
    }
};
