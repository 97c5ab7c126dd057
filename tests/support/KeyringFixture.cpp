/*
 * Runs a private gnome-keyring-daemon and drives it from outside, with secret-tool for items and
 * D-Bus calls for locking. start() checks the bus and the programs, launches the daemon in a
 * temporary home, waits for it to own the Secret Service name and proves it with a stored item;
 * store() and lock() count on that having succeeded. Failures are kept as text in m_error. The
 * waits block the calling thread, each up to a time limit, and stop() gives back both bus names so
 * that start() can run again.
 */
#include "KeyringFixture.h"

#include "ProcessRun.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <sys/prctl.h>

namespace {

const QString SecretsName = QStringLiteral("org.freedesktop.secrets");
const QString PrompterName = QStringLiteral("org.gnome.keyring.SystemPrompter");
const QString LoginCollection = QStringLiteral("/org/freedesktop/secrets/collection/login");
const QString Daemon = QStringLiteral("/usr/bin/gnome-keyring-daemon");
const QString SecretTool = QStringLiteral("/usr/bin/secret-tool");
// Only a bound for a failure: a start or a login on a busy machine may take a while.
constexpr int StartTimeoutMs = 30000;

} // namespace

// The folder is made here, but a failure to make it is reported only by start().
KeyringFixture::KeyringFixture()
    : m_dir(QDir::tempPath() + QStringLiteral("/quillmere-keyring-XXXXXX"))
{
}

KeyringFixture::~KeyringFixture()
{
    // Runs before the members are destroyed, so the daemon is ended while its home folder still
    // exists.
    stop();
}

// 0 when no daemon is held, so the result is a process id only between a start() and the next
// stop().
qint64 KeyringFixture::pid() const
{
    return m_daemon ? m_daemon->processId() : 0;
}

bool KeyringFixture::start()
{
    // A second start() is a restart: an earlier daemon would still own the name and fail the check
    // for a taken name below. The temporary folder is kept, so the new daemon finds the files of
    // the one before.
    stop();
    m_error.clear();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Comes before any use of bus.interface(), which is null without a connection.
    if (!bus.isConnected()) {
        m_error = QStringLiteral("No D-Bus session bus (%1). Run the test inside a private "
                                 "session: dbus-run-session -- ctest -R <test> (the test "
                                 "command scripts/test.sh does this).")
                      .arg(bus.lastError().message());
        return false;
    }
    if (bus.interface()->isServiceRegistered(SecretsName)) {
        m_error = QStringLiteral("%1 already has an owner on this bus: this is not a private "
                                 "session, and the test would use a real keyring. Run it "
                                 "inside its own dbus-run-session.")
                      .arg(SecretsName);
        return false;
    }
    for (const QString &program : {Daemon, SecretTool}) {
        if (!QFile::exists(program)) {
            m_error = QStringLiteral("%1 is missing: install the packages gnome-keyring and "
                                     "libsecret-tools.")
                          .arg(program);
            return false;
        }
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("Can't make a temporary folder: %1").arg(m_dir.errorString());
        return false;
    }

    // Everything the daemon keeps goes to the temporary folder, never to the user's own.
    const QString home = m_dir.path() + QStringLiteral("/home");
    const QString runtime = m_dir.path() + QStringLiteral("/run");
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    // The runtime folder is for its owner alone (mode 0700), as the XDG base directory rules ask.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // HOME alone would not be enough: XDG variables inherited from the session take precedence
    // over it and could still lead to the user's own folders.
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    // This variable names the control folder of a daemon already running in the session, which the
    // new one must have nothing to do with.
    environment.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));

    m_daemon = std::make_unique<QProcess>();
    m_daemon->setProcessEnvironment(environment);
    // Runs in the child between fork and exec. The kernel ties this signal to the thread that
    // started the child, not to the whole process, so start() belongs on a thread that lives as
    // long as the daemon is needed.
    m_daemon->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Only standard output is dropped; standard error stays readable for the messages below.
    m_daemon->setStandardOutputFile(QProcess::nullDevice());
    m_daemon->start(Daemon, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                             QStringLiteral("--components=secrets")});
    if (!m_daemon->waitForStarted(StartTimeoutMs)) {
        m_error =
            QStringLiteral("gnome-keyring-daemon did not start: %1").arg(m_daemon->errorString());
        m_daemon.reset();
        return false;
    }
    // --unlock reads the keyring's password from standard input, up to its end.
    // Nothing runs an event loop here, so the password is written out before the channel is
    // closed.
    m_daemon->write("quillmere-keyring-pw");
    m_daemon->waitForBytesWritten(StartTimeoutMs);
    m_daemon->closeWriteChannel();

    QDeadlineTimer deadline(StartTimeoutMs);
    bool owned = false;
    while (!deadline.hasExpired() && m_daemon->state() == QProcess::Running) {
        // Comparing process ids, not just asking whether the name is taken, makes sure the owner
        // is this daemon. While nobody owns the name the call fails and its value is 0, which
        // matches no running process.
        if (bus.interface()->servicePid(SecretsName).value() == quint32(m_daemon->processId())) {
            owned = true;
            break;
        }
        QThread::msleep(20);
    }
    if (!owned) {
        const QString log = QString::fromLocal8Bit(m_daemon->readAllStandardError()).trimmed();
        m_error = m_daemon->state() == QProcess::Running
                      ? QStringLiteral("gnome-keyring-daemon did not take %1 within %2 s: %3")
                            .arg(SecretsName)
                            .arg(StartTimeoutMs / 1000)
                            .arg(log)
                      : QStringLiteral("gnome-keyring-daemon ended at start: %1").arg(log);
        stop();
        return false;
    }

    // A wrong unlock password does not stop the daemon: only a lookup shows the keyring is
    // usable.
    const QStringList probe{QStringLiteral("quillmere-fixture-probe"), QStringLiteral("1")};
    // The same attribute pair stores the item and finds it again. On failure store() has already
    // set the error.
    if (!store(QStringLiteral("probe"), "ready", probe))
        return false;
    const ProcessRun lookup =
        ProcessRun::run(SecretTool, QStringList{QStringLiteral("lookup")} + probe);
    // The output must be exactly the stored bytes; an empty one means that the item was not found
    // or could not be read.
    if (lookup.out != "ready") {
        m_error = QStringLiteral("The test keyring does not answer lookups: %1")
                      .arg(QString::fromLocal8Bit(lookup.err));
        stop();
        return false;
    }
    return true;
}

void KeyringFixture::stop()
{
    // Done before the check for a daemon, so the name is given back even when none is held.
    // Clearing the flag lets a later lock() register it again.
    if (m_ownsPrompter) {
        QDBusConnection::sessionBus().unregisterService(PrompterName);
        m_ownsPrompter = false;
    }
    if (!m_daemon)
        return;
    endProcess(*m_daemon);
    m_daemon.reset();
    // The next daemon can take the name only once the bus has let go of this one.
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without this wait a start() right after could still see the old registration and refuse the
    // bus as not private.
    QDeadlineTimer deadline(StartTimeoutMs);
    while (bus.isConnected() && bus.interface()->isServiceRegistered(SecretsName) &&
           !deadline.hasExpired())
        QThread::msleep(20);
}

// The secret is handed to the run as its input, apart from the arguments, so it does not show in
// the process list. The probe in start(), for example, runs: secret-tool store --label=probe
// quillmere-fixture-probe 1, with "ready" as input.
bool KeyringFixture::store(const QString &label, const QByteArray &secret,
                           const QStringList &attributes, const QString &collection)
{
    QStringList arguments{QStringLiteral("store"), QStringLiteral("--label=") + label};
    // Without the option secret-tool picks the default collection itself.
    if (!collection.isEmpty())
        arguments << QStringLiteral("--collection=") + collection;
    arguments << attributes;
    const ProcessRun run = ProcessRun::run(SecretTool, arguments, secret);
    if (run.exitCode != 0) {
        m_error = QStringLiteral("secret-tool store failed: %1")
                      .arg(QString::fromLocal8Bit(run.err).trimmed());
        return false;
    }
    return true;
}

// Succeeds only when the daemon's reply lists the login collection as locked. The prompter name
// stays held after the return, until stop(), because the prompts to be failed come from later
// reads.
bool KeyringFixture::lock()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The daemon asks the prompter by its well-known name. Holding the name here without an
    // object behind it makes every prompt fail at once instead of starting gcr-prompter.
    if (!m_ownsPrompter) {
        // Asked for once: the flag keeps a second lock() from registering a name this connection
        // already has.
        if (!bus.registerService(PrompterName)) {
            m_error =
                QStringLiteral("Can't hold %1: %2").arg(PrompterName, bus.lastError().message());
            return false;
        }
        m_ownsPrompter = true;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        SecretsName, QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    // Lock takes an array of object paths, so even a single collection goes in as a list.
    call << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(LoginCollection)});
    const QDBusMessage reply = bus.call(call, QDBus::Block, StartTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        m_error = QStringLiteral("Locking the test keyring failed: %1").arg(reply.errorMessage());
        return false;
    }
    // The first value of the reply is the list of objects locked at once. If it is absent, the
    // cast gives an empty list and the check below reports the failure.
    const auto locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().value(0));
    if (!locked.contains(QDBusObjectPath(LoginCollection))) {
        m_error = QStringLiteral("The test keyring did not lock.");
        return false;
    }
    return true;
}
