#pragma once

#include <QString>
#include <memory>

class QProcess;

// A D-Bus session bus of this test process's own, so that tests running side by side can
// each own well-known names (a notification server, a keyring). Start it before anything
// touches the session bus: it sets DBUS_SESSION_BUS_ADDRESS for the rest of the process.
// The daemon is stopped by its own process id when the fixture goes.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    bool start();
    QString error() const { return m_error; }
    QString address() const { return m_address; }

private:
    std::unique_ptr<QProcess> m_daemon;
    QString m_address;
    QString m_error;
};
