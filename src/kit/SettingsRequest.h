#pragma once

#include "kit/SettingsPane.h"

#include <QObject>

class Defaults;

// How a window asks for the settings window on a chosen pane without knowing it: the pane
// is written to the setting the settings window's sidebar follows, then openRequested() is
// emitted for the settings window to come forward. Until something answers the request,
// answered() is false and the buttons that would open the settings window are disabled.
// Main thread only.
class SettingsRequest : public QObject {
    Q_OBJECT
public:
    static SettingsRequest &instance();

    // Writes "settingsPane", then asks for the settings window.
    void open(Defaults &settings, SettingsPane pane);

    bool answered() const { return m_answered; }
    // Called by the settings window while it is there to answer.
    void setAnswered(bool answered);

Q_SIGNALS:
    void openRequested();
    void answeredChanged(bool answered);

private:
    using QObject::QObject;

    bool m_answered = false;
};
