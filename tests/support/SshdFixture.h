#pragma once

#include "ProcessRun.h"
#include "TransferGate.h"
#include "model/Host.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class QProcess;
struct passwd;

// A real OpenSSH server on 127.0.0.1 for the tests of the terminal and the file side.
//
// It runs /usr/sbin/sshd with its own host key, configuration and authorized key in a
// temporary folder and logs in as the dedicated test user (plain /bin/sh, a known
// password), whom the test command creates as root. Each fixture gets a fresh folder of
// its own inside the test user's home. The client side is a configuration file plus
// `ssh` and `sftp` wrapper scripts that pass it with -F.
//
// Everything it starts is stopped by its own process id when the fixture goes, also when a
// test fails; sshd is also told to end should the test process die.
class SshdFixture {
public:
    static QString testUser();
    // The test user's entry in the password database; null when it is missing.
    static const struct passwd *testAccount();
    static QString testPassword();

    SshdFixture();
    ~SshdFixture();
    SshdFixture(const SshdFixture &) = delete;
    SshdFixture &operator=(const SshdFixture &) = delete;

    // Lines added to sshd's configuration by the next start(), for a server set up otherwise
    // (for example one that allows sftp only). Lines of "MaxSessions" or "Subsystem" there
    // take the place of the fixture's own (100 sessions, "Subsystem sftp internal-sftp").
    void setExtraConfig(const QString &lines) { m_extraConfig = lines; }

    // Starts sshd on the given port, or on a free one when 0. On failure error() says why.
    bool start(quint16 port = 0);
    // Starts sshd again on the port it had, as a server that comes back: while something else
    // holds the port (another program's connection may have been given it as its own end
    // meanwhile), it waits for it, within a bound.
    bool startAgain(quint16 port);
    void stop();
    // The server dies at once, as a machine that went away: sshd and every process of its
    // connections are killed (SIGKILL), so that clients see their connections drop.
    void killWithConnections();
    QString error() const { return m_error; }

    quint16 port() const { return m_port; }
    qint64 sshdPid() const;
    QString host() const { return QStringLiteral("127.0.0.1"); }
    QString destination() const { return testUser() + QLatin1Char('@') + host(); }
    // The test user's home, and this fixture's own folder in it (owned by the test user).
    QString home() const { return m_home; }
    QString workDir() const { return m_workDir; }
    // The folder of keys, configurations and wrappers.
    QString dir() const { return m_dir.path(); }
    QString clientConfig() const;
    QString sshWrapper() const;
    QString sftpWrapper() const;
    // Where the sftp wrapper keeps a copy of each batch file.
    QString batchDir() const;
    // A server record that logs in here as the test user.
    Host server(const QString &name = {}) const;

    // The batch files that sftp was given through the wrapper, oldest first, each as its
    // lines decoded by decode (the file side's RemoteText::decode, so that they compare with
    // the names it writes).
    QList<QStringList> batches(QString (*decode)(QByteArrayView)) const;
    // The lines of every batch that fetched something ("get ..."), oldest first, decoded so.
    QStringList getLines(QString (*decode)(QByteArrayView)) const;
    // The arguments of each call of the sftp wrapper, oldest first, as the caller passed them
    // (without the -F that the wrapper adds).
    QList<QStringList> sftpArguments() const;
    // Forgets the batches and the arguments.
    void clearBatches() const;

    // Holds the sftp runs of the wrapper mid-transfer while a test looks.
    const TransferGate &gate() const { return m_gate; }

    // Points the application's OpenSSH programs at the wrappers.
    void usePrograms() const;

    // The process id of the ssh master listening at the control socket, from its answer to
    // `ssh -O check`; 0 when none answers.
    qint64 masterPid(const QString &socket) const;

    // Runs a command on the server as the test user, with a bounded wait in an event loop of
    // its own (what the test started goes on meanwhile). It goes through the fixture's own
    // master, so that only the first call waits for a login.
    ProcessRun ssh(const QString &command, const QByteArray &input = {},
                   int timeoutMs = 30000) const;
    // Runs a command in the test user's shell on this machine, which is the server's, as a
    // session of the server runs it (the test user's ids and groups, the home as the working
    // folder, a session's environment) but without ssh: for making and reading back the
    // server's files, where a login, an ssh client and a session of sshd are three processes
    // more. A fixture whose extra configuration changes sessions (SetEnv, ForceCommand) is
    // reached by ssh() instead. The same bounded wait in an event loop of its own.
    ProcessRun asTestUser(const QString &command, const QByteArray &input = {},
                          int timeoutMs = 30000) const;
    // The control socket of an ssh master that the fixture keeps logged in as the test user
    // while its sshd runs (started or started again when needed); empty when none could be
    // started, and error() says why. Connections that do not test their own login can join it
    // instead of logging in again.
    QString sharedSocket() const;
    // Gives a local file or folder made by the test process to the test user.
    void giveToTestUser(const QString &path) const;
    // Makes path, a folder below workDir(), an empty folder of the test user's as its mkdir
    // would, removing what a test left there whatever its modes: here, without the processes
    // a command as the test user takes (a shell, chmod, rm and mkdir). Empty and the reason when
    // it can't.
    QString emptyFolder(const QString &path) const;

private:
    bool prepare();
    // Where the sftp wrapper keeps the arguments of each call.
    QString argumentDir() const;
    bool launch(quint16 port, bool *portBusy);
    void stopMaster() const;

    QTemporaryDir m_dir;
    TransferGate m_gate;
    std::unique_ptr<QProcess> m_sshd;
    // The fixture's own master, behind sharedSocket().
    mutable std::unique_ptr<QProcess> m_master;
    quint16 m_port = 0;
    QString m_home;
    QString m_workDir;
    mutable QString m_error;
    QString m_extraConfig;
    bool m_prepared = false;
};
