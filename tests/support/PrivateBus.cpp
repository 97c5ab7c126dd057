/*
 * Starts a dbus-daemon as a child process, reads the address it prints and puts that into the
 * environment, where later session bus connections look for it.
 */
#include "PrivateBus.h"

#include "ProcessRun.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <sys/prctl.h>

PrivateBus::PrivateBus() = default;

PrivateBus::~PrivateBus()
{
    if (m_daemon)
        endProcess(*m_daemon);
}

bool PrivateBus::start()
{
    if (!QFile::exists(QStringLiteral("/usr/bin/dbus-daemon"))) {
        m_error = QStringLiteral("dbus-daemon is missing: install the package dbus.");
        return false;
    }
    m_daemon = std::make_unique<QProcess>();
    // Set in the child before it becomes the daemon, so that the kernel ends it even when the test
    // dies without running the destructor.
    m_daemon->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_daemon->start(QStringLiteral("/usr/bin/dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"),
                     QStringLiteral("--nosyslog"), QStringLiteral("--print-address=1")});
    QByteArray out;
    // Only a bound for a failure: a start on a busy machine may take a while.
    QDeadlineTimer deadline(30000);
    // The address may arrive in pieces, so output is gathered until a line is whole, the daemon
    // exits or the time is up.
    while (!out.contains('\n') && !deadline.hasExpired() &&
           m_daemon->state() != QProcess::NotRunning) {
        m_daemon->waitForReadyRead(100);
        out += m_daemon->readAllStandardOutput();
    }
    if (!out.contains('\n')) {
        m_error = QStringLiteral("dbus-daemon gave no address: %1")
                      .arg(QString::fromLocal8Bit(m_daemon->readAllStandardError()));
        return false;
    }
    m_address = QString::fromUtf8(out.left(out.indexOf('\n')).trimmed());
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    return true;
}
