#pragma once

#include "SshdOnBusFixture.h"
#include "TempSettings.h"
#include "model/HostStore.h"
#include "model/ServerSettings.h"
#include "platform/Defaults.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <memory>

// The common ground of the widget tests whose panes run the real ssh against the fixture's
// sshd: that of SshdOnBusFixture, and for each test fresh settings (without keep-alive
// probes, which would only add traffic) with a server store on them.
class LiveServerFixture : public SshdOnBusFixture {
protected:
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<HostStore> m_store;

    Defaults &settings() { return m_settings->defaults(); }

    // For init().
    void freshSettings()
    {
        m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults);
        settings().set(Settings::KeepAlive, 0);
        m_store = std::make_unique<HostStore>(settings());
    }

    // For cleanup(). Views let go are deleted later: before the settings they read.
    void dropSettings()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_store.reset();
        m_settings.reset();
    }
};
