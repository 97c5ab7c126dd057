#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class QProcess;

// A real keyring for the tests: gnome-keyring-daemon's Secret Service, unlocked with a known
// password, in a temporary home of its own, on the process's D-Bus session bus.
//
// The bus must be a private one: run the test inside dbus-run-session (the test command
// does). The fixture refuses a bus whose keyring name is already taken, so a test never
// stores items in someone's real keyring; two tests that use it cannot share one bus at the
// same time (give them a CTest resource lock). The daemon is stopped by its own process id
// when the fixture goes, also when a test fails, and ends with the test process.
class KeyringFixture {
public:
    KeyringFixture();
    ~KeyringFixture();
    KeyringFixture(const KeyringFixture &) = delete;
    KeyringFixture &operator=(const KeyringFixture &) = delete;

    // Starts the daemon and waits until it owns the keyring name and answers a lookup. On
    // failure error() says why.
    bool start();
    void stop();
    QString error() const { return m_error; }
    qint64 pid() const;

    // Stores an item with secret-tool, attributes given as name, value, name, value, ...;
    // into the default (login) keyring, or into `collection` ("session" is the keyring kept
    // in memory only).
    bool store(const QString &label, const QByteArray &secret, const QStringList &attributes,
               const QString &collection = {});
    // Locks the login keyring, as the desktop does after a time-out. Reading from it then
    // needs the desktop's unlock prompt; the fixture answers for the prompter, so the prompt
    // fails at once (and never shows a real window on a developer's display).
    bool lock();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_daemon;
    QString m_error;
    bool m_ownsPrompter = false;
};
