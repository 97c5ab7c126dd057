/*
 * Passes a request for a settings pane from any window to whatever listens, through one shared
 * object.
 */
#include "kit/SettingsRequest.h"

#include "kit/AppSettings.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"

SettingsRequest &SettingsRequest::instance()
{
    static SettingsRequest request;
    return request;
}

void SettingsRequest::open(Defaults &settings, SettingsPane pane)
{
    QM_ASSERT_MAIN_THREAD();
    // Written before the signal, so a listener that reads the setting on openRequested() finds the
    // new pane.
    settings.set(Settings::SettingsPane, pane);
    Q_EMIT openRequested();
}

void SettingsRequest::setAnswered(bool answered)
{
    QM_ASSERT_MAIN_THREAD();
    if (m_answered == answered)
        return;
    m_answered = answered;
    Q_EMIT answeredChanged(answered);
}
