#include "SshdFixture.h"

#include "ProcessTree.h"
#include "SignalProcess.h"
#include "platform/OpenSSH.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ftw.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Only a bound for a failure: a start or a login on a busy machine may take a while.
constexpr int StartTimeoutMs = 30000;

bool writeFile(const QString &path, const QByteArray &content, QFile::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) < 0)
        return false;
    file.close();
    return file.setPermissions(permissions);
}

quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

QString SshdFixture::testUser()
{
    return qEnvironmentVariable("QUILLMERE_TEST_USER", QStringLiteral("quillmere-test"));
}

const struct passwd *SshdFixture::testAccount()
{
    return ::getpwnam(testUser().toLocal8Bit().constData());
}

QString SshdFixture::testPassword()
{
    return qEnvironmentVariable("QUILLMERE_TEST_PASSWORD", QStringLiteral("quillmere-test-pw"));
}

SshdFixture::SshdFixture()
    : m_dir(QDir::tempPath() + QStringLiteral("/quillmere-sshd-XXXXXX")),
      m_gate(m_dir.path() + QStringLiteral("/gate"))
{
}

SshdFixture::~SshdFixture()
{
    stop();
    // By rm rather than QDir: cases leave names that aren't UTF-8, which QDir can't name back
    // and would leave behind in the test user's home.
    if (!m_workDir.isEmpty())
        ProcessRun::run(QStringLiteral("/bin/rm"),
                        {QStringLiteral("-rf"), QStringLiteral("--"), m_workDir});
}

qint64 SshdFixture::sshdPid() const
{
    return m_sshd ? m_sshd->processId() : 0;
}

QString SshdFixture::clientConfig() const
{
    return dir() + QStringLiteral("/ssh_config");
}

QString SshdFixture::sshWrapper() const
{
    return dir() + QStringLiteral("/bin/ssh");
}

QString SshdFixture::sftpWrapper() const
{
    return dir() + QStringLiteral("/bin/sftp");
}

Host SshdFixture::server(const QString &name) const
{
    Host record;
    record.name = name;
    record.user = testUser();
    record.address = host();
    record.port = port();
    return record;
}

QString SshdFixture::batchDir() const
{
    return dir() + QStringLiteral("/batches");
}

QStringList SshdFixture::getLines(QString (*decode)(QByteArrayView)) const
{
    QStringList found;
    for (const QStringList &batch : batches(decode)) {
        for (const QString &line : batch) {
            if (line.startsWith(QStringLiteral("get ")))
                found.append(line);
        }
    }
    return found;
}

QList<QStringList> SshdFixture::batches(QString (*decode)(QByteArrayView)) const
{
    QList<QStringList> result;
    const QDir folder(batchDir());
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QByteArray content = file.readAll();
        if (content.endsWith('\n'))
            content.chop(1);
        QStringList lines;
        for (const QByteArray &line : content.split('\n'))
            lines.append(decode(line));
        result.append(lines);
    }
    return result;
}

QString SshdFixture::argumentDir() const
{
    return dir() + QStringLiteral("/arguments");
}

QList<QStringList> SshdFixture::sftpArguments() const
{
    QList<QStringList> result;
    const QDir folder(argumentDir());
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = file.readAll();
        QStringList arguments;
        // Each argument ends in a NUL.
        for (qsizetype at = 0, end = 0; (end = content.indexOf('\0', at)) >= 0; at = end + 1)
            arguments.append(QFile::decodeName(content.mid(at, end - at)));
        result.append(arguments);
    }
    return result;
}

void SshdFixture::clearBatches() const
{
    for (const QString &path : {batchDir(), argumentDir()}) {
        QDir folder(path);
        for (const QString &name : folder.entryList(QDir::Files))
            folder.remove(name);
    }
}

void SshdFixture::usePrograms() const
{
    OpenSSH::setPrograms(sshWrapper(), sftpWrapper());
}

bool SshdFixture::prepare()
{
    if (m_prepared)
        return true;
    if (!QFile::exists(QStringLiteral("/usr/sbin/sshd"))) {
        m_error = QStringLiteral("/usr/sbin/sshd is missing: install the package openssh-server.");
        return false;
    }
    if (!QFile::exists(QStringLiteral("/usr/bin/ssh-keygen"))) {
        m_error = QStringLiteral("ssh-keygen is missing: install the package openssh-client.");
        return false;
    }
    if (::geteuid() != 0) {
        m_error = QStringLiteral("The sshd fixture needs root: run the tests through the "
                                 "test command (scripts/test.sh).");
        return false;
    }
    const struct passwd *account = testAccount();
    if (!account) {
        m_error = QStringLiteral("The test user %1 does not exist: the test command "
                                 "(scripts/test.sh) creates it.")
                      .arg(testUser());
        return false;
    }
    m_home = QString::fromLocal8Bit(account->pw_dir);
    if (!QFileInfo(m_home).isDir()) {
        m_error = QStringLiteral("The home %1 of the test user is missing: run scripts/test.sh.")
                      .arg(m_home);
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("Can't make a temporary folder: %1").arg(m_dir.errorString());
        return false;
    }
    // sshd insists on its privilege-separation folder.
    ::mkdir("/run/sshd", 0755);
    ::chmod("/run/sshd", 0755);

    // The test user reads the authorized keys through this folder.
    QFile::setPermissions(dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                     QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                     QFile::ExeOther);
    for (const char *key : {"host_ed25519", "client_ed25519"}) {
        const QStringList args{QStringLiteral("-q"),
                               QStringLiteral("-t"),
                               QStringLiteral("ed25519"),
                               QStringLiteral("-N"),
                               QString(),
                               QStringLiteral("-f"),
                               dir() + QLatin1Char('/') + QLatin1String(key)};
        const ProcessRun keygen = ProcessRun::run(QStringLiteral("/usr/bin/ssh-keygen"), args);
        if (keygen.exitCode != 0) {
            m_error =
                QStringLiteral("ssh-keygen failed: %1").arg(QString::fromLocal8Bit(keygen.err));
            return false;
        }
    }
    QFile::copy(dir() + QStringLiteral("/client_ed25519.pub"),
                dir() + QStringLiteral("/authorized_keys"));
    QFile::setPermissions(dir() + QStringLiteral("/authorized_keys"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                              QFile::ReadOther);

    const QString d = dir();
    const QByteArray clientConfigText = QStringLiteral("Host *\n"
                                                       "    IdentityFile %1/client_ed25519\n"
                                                       "    IdentitiesOnly yes\n"
                                                       "    UserKnownHostsFile %1/known_hosts\n"
                                                       "    StrictHostKeyChecking accept-new\n"
                                                       "    ConnectTimeout 30\n"
                                                       "    LogLevel ERROR\n")
                                            .arg(d)
                                            .toUtf8();
    QDir().mkpath(d + QStringLiteral("/bin"));
    const auto executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                            QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    const auto wrapper = [&](const char *program) {
        return QStringLiteral("#!/bin/sh\nexec /usr/bin/%1 -F '%2' \"$@\"\n")
            .arg(QLatin1String(program), clientConfig())
            .toUtf8();
    };
    // The sftp wrapper keeps its arguments, each ended by a NUL (which no argument holds), and
    // a copy of its batch file (the argument after -b), both named by a count of the calls and
    // the process id, so that the names sort by start. Until it becomes sftp it runs only the
    // shell's own commands: a process of its own costs more than most batches.
    const QString counter = d + QStringLiteral("/sftp-calls");
    const QString numbers = d + QStringLiteral("/sftp-numbers");
    const QByteArray sftpText =
        QStringLiteral("#!/bin/sh\n"
                       // The count so far is only where to start looking: a call that reads
                       // while another writes may find the file empty, or two may read the
                       // same count.
                       "read n 2>/dev/null < '%3'\n"
                       "case $n in ''|*[!0-9]*) n=0 ;; esac\n"
                       // The call's number is the first free one from there, taken by making
                       // a file of that name, which noclobber makes exclusively: no two calls
                       // take one number, and a call that starts after another has taken its
                       // number takes a greater one. (true, as a failed redirection of the
                       // special built-in : would end the shell.)
                       "set -C\n"
                       "n=$((n + 1))\n"
                       "until [ ! -d '%4' ] || true 2>/dev/null > '%4'/\"$n\"; do\n"
                       "    n=$((n + 1))\n"
                       "done\n"
                       "set +C\n"
                       "echo \"$n\" > '%3'\n"
                       "call=\"$((1000000000 + n))-$$\"\n"
                       "{ [ $# -eq 0 ] || printf '%s\\0' \"$@\"; } > '%2'/\"$call\"\n"
                       "prev=\n"
                       "for a; do\n"
                       "    if [ \"$prev\" = -b ]; then\n"
                       "        while IFS= read -r line || [ -n \"$line\" ]; do\n"
                       "            printf '%s\\n' \"$line\"\n"
                       "        done < \"$a\" > '%1'/\"$call\"\n"
                       "    fi\n"
                       "    prev=$a\n"
                       "done\n")
            .arg(batchDir(), argumentDir(), counter, numbers)
            .toUtf8() +
        m_gate.sftpCommand(clientConfig()).toUtf8();
    QDir().mkpath(batchDir());
    QDir().mkpath(argumentDir());
    QDir().mkpath(numbers);
    if (!writeFile(counter, "0\n", QFile::ReadOwner | QFile::WriteOwner) ||
        !writeFile(clientConfig(), clientConfigText, QFile::ReadOwner | QFile::WriteOwner) ||
        !writeFile(sshWrapper(), wrapper("ssh"), executable) ||
        !writeFile(sftpWrapper(), sftpText, executable)) {
        m_error = QStringLiteral("Can't write the client configuration in %1.").arg(d);
        return false;
    }

    m_workDir =
        m_home + QStringLiteral("/fixture-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    if (!QDir().mkpath(m_workDir)) {
        m_error = QStringLiteral("Can't make the folder %1.").arg(m_workDir);
        return false;
    }
    giveToTestUser(m_workDir);
    m_prepared = true;
    return true;
}

void SshdFixture::giveToTestUser(const QString &path) const
{
    ProcessRun::run(QStringLiteral("/bin/chown"),
                    {QStringLiteral("-R"), testUser() + QLatin1Char(':'), path});
}

QString SshdFixture::emptyFolder(const QString &path) const
{
    // Removing runs as this process (root, so that no mode a test left stops it), so never
    // anything but what lies below the work folder.
    const QString clean = QDir::cleanPath(path);
    if (m_workDir.isEmpty() || !clean.startsWith(m_workDir + QLatin1Char('/')))
        return QStringLiteral("%1 is not below the work folder %2.").arg(path, m_workDir);
    const QByteArray local = QFile::encodeName(clean);
    // By the names' bytes, which need not be UTF-8 (QDir would lose such names); depth first,
    // never following a link.
    const auto removeOne = [](const char *name, const struct stat *, int, struct FTW *) {
        return ::remove(name);
    };
    struct stat status;
    if (::lstat(local.constData(), &status) == 0 &&
        ::nftw(local.constData(), removeOne, 16, FTW_DEPTH | FTW_PHYS) != 0)
        return QStringLiteral("Can't remove %1: %2")
            .arg(clean, QString::fromLocal8Bit(::strerror(errno)));
    const struct passwd *account = testAccount();
    if (!account)
        return QStringLiteral("The test user is missing: run scripts/test.sh.");
    // The mode the process's umask leaves, as the test user's mkdir (which has the same) makes.
    if (::mkdir(local.constData(), 0777) != 0 ||
        ::chown(local.constData(), account->pw_uid, account->pw_gid) != 0)
        return QStringLiteral("Can't make %1 for the test user: %2")
            .arg(clean, QString::fromLocal8Bit(::strerror(errno)));
    return {};
}

bool SshdFixture::start(quint16 port)
{
    stop();
    m_error.clear();
    if (!prepare())
        return false;
    // A free port found here can be taken by someone else before sshd binds it: try again.
    for (int attempt = 0; attempt < (port ? 1 : 5); ++attempt) {
        const quint16 candidate = port ? port : freePort();
        if (!candidate) {
            m_error = QStringLiteral("No free port on 127.0.0.1.");
            return false;
        }
        bool busy = false;
        if (launch(candidate, &busy))
            return true;
        if (!busy)
            return false;
    }
    return false;
}

bool SshdFixture::startAgain(quint16 port)
{
    QDeadlineTimer deadline(StartTimeoutMs);
    while (!start(port)) {
        if (!m_error.contains(QStringLiteral("busy")) || deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

bool SshdFixture::launch(quint16 port, bool *portBusy)
{
    const QString d = dir();
    const QString config = d + QStringLiteral("/sshd_config");
    const QByteArray configText = QStringLiteral("ListenAddress 127.0.0.1\n"
                                                 "Port %1\n"
                                                 "HostKey %2/host_ed25519\n"
                                                 "PidFile %2/sshd.pid\n"
                                                 "AuthorizedKeysFile %2/authorized_keys\n"
                                                 "UsePAM no\n"
                                                 "StrictModes no\n"
                                                 "PubkeyAuthentication yes\n"
                                                 "PasswordAuthentication yes\n"
                                                 "KbdInteractiveAuthentication no\n"
                                                 "PermitRootLogin no\n"
                                                 "AllowUsers %3\n"
                                                 "PrintMotd no\n"
                                                 "PrintLastLog no\n"
                                                 "MaxStartups 100\n")
                                      .arg(port)
                                      .arg(d, testUser())
                                      .toUtf8() +
                                  // sshd keeps a keyword's first value (and refuses a second
                                  // sftp subsystem): the extra lines may set their own.
                                  (m_extraConfig.contains(QLatin1String("MaxSessions"))
                                       ? QByteArray()
                                       : QByteArrayLiteral("MaxSessions 100\n")) +
                                  (m_extraConfig.contains(QLatin1String("Subsystem"))
                                       ? QByteArray()
                                       : QByteArrayLiteral("Subsystem sftp internal-sftp\n")) +
                                  m_extraConfig.toUtf8();
    if (!writeFile(config, configText, QFile::ReadOwner | QFile::WriteOwner)) {
        m_error = QStringLiteral("Can't write %1.").arg(config);
        return false;
    }

    m_sshd = std::make_unique<QProcess>();
    // Should the test process die, sshd goes with it.
    m_sshd->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_sshd->setReadChannel(QProcess::StandardError);
    m_sshd->start(QStringLiteral("/usr/sbin/sshd"),
                  {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), config});
    if (!m_sshd->waitForStarted(StartTimeoutMs)) {
        m_error = QStringLiteral("sshd did not start: %1").arg(m_sshd->errorString());
        m_sshd.reset();
        return false;
    }
    const QByteArray ready =
        QStringLiteral("Server listening on 127.0.0.1 port %1.").arg(port).toUtf8();
    QByteArray log;
    QDeadlineTimer deadline(StartTimeoutMs);
    while (!deadline.hasExpired()) {
        // Waits with the event loop running: a test may start sshd again under a transfer
        // that is trying to reconnect.
        {
            QEventLoop loop;
            QTimer::singleShot(100, &loop, &QEventLoop::quit);
            QObject::connect(m_sshd.get(), &QProcess::readyReadStandardError, &loop,
                             &QEventLoop::quit);
            QObject::connect(m_sshd.get(), &QProcess::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        log += m_sshd->readAllStandardError();
        if (log.contains(ready)) {
            m_port = port;
            return true;
        }
        if (m_sshd->state() == QProcess::NotRunning)
            break;
    }
    log += m_sshd->readAllStandardError();
    const bool exited = m_sshd->state() == QProcess::NotRunning;
    stop();
    *portBusy = log.contains("Address already in use");
    if (*portBusy)
        m_error = QStringLiteral("Port %1 on 127.0.0.1 is busy.").arg(port);
    else if (exited)
        m_error =
            QStringLiteral("sshd ended at start: %1").arg(QString::fromLocal8Bit(log).trimmed());
    else
        m_error = QStringLiteral("sshd did not listen within %1 s: %2")
                      .arg(StartTimeoutMs / 1000)
                      .arg(QString::fromLocal8Bit(log).trimmed());
    return false;
}

void SshdFixture::stop()
{
    stopMaster();
    if (!m_sshd)
        return;
    endProcess(*m_sshd);
    m_sshd.reset();
    m_port = 0;
}

void SshdFixture::killWithConnections()
{
    const qint64 root = sshdPid();
    if (root <= 0)
        return;
    // Every descendant of the listener: the forks that serve connections, and what they run
    // (internal-sftp, shells).
    const QList<qint64> doomed = QList<qint64>{root} + ProcessTree::descendants(root);
    for (const qint64 pid : std::as_const(doomed))
        signalProcess(pid, SIGKILL);
    if (m_sshd)
        m_sshd->waitForFinished(3000);
    stop();
}

qint64 SshdFixture::masterPid(const QString &socket) const
{
    const QStringList check = QStringList{QStringLiteral("-O"), QStringLiteral("check")} +
                              Host::shared(socket) + QStringList{destination()};
    const ProcessRun run = ProcessRun::run(sshWrapper(), check);
    if (run.exitCode != 0)
        return 0;
    static const QRegularExpression pid(QStringLiteral("pid=([0-9]+)"));
    const QRegularExpressionMatch match = pid.match(QString::fromUtf8(run.err + run.out));
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

QString SshdFixture::sharedSocket() const
{
    const QString socket = dir() + QStringLiteral("/shared");
    if (m_master && m_master->state() != QProcess::NotRunning && QFileInfo::exists(socket))
        return socket;
    stopMaster();
    if (!m_port) {
        m_error = QStringLiteral("No shared master: sshd is not running.");
        return {};
    }
    if (QFileInfo::exists(socket)) {
        // Once the fixture's master has gone, a connection that joined it makes its own
        // master there when it connects again: that one serves as well.
        if (masterPid(socket) > 0)
            return socket;
        QFile::remove(socket);
    }
    m_master = std::make_unique<QProcess>();
    // Should the test process die, the master goes with it.
    m_master->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_master->setStandardOutputFile(QProcess::nullDevice());
    m_master->setProcessChannelMode(QProcess::SeparateChannels);
    // Standard input stays an open pipe: the master ends when it closes.
    m_master->start(sshWrapper(),
                    {QStringLiteral("-M"), QStringLiteral("-N"), QStringLiteral("-S"), socket,
                     QStringLiteral("-o"), QStringLiteral("ControlPersist=no"),
                     QStringLiteral("-o"), QStringLiteral("BatchMode=yes"), QStringLiteral("-p"),
                     QString::number(m_port), destination()});
    // The socket appears once the login is done; the wait lets the event loop run.
    QDeadlineTimer deadline(StartTimeoutMs);
    while (!QFileInfo::exists(socket) && m_master->state() != QProcess::NotRunning &&
           !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (QFileInfo::exists(socket) && m_master->state() != QProcess::NotRunning)
        return socket;
    m_master->waitForFinished(0);
    m_error = QStringLiteral("The fixture's ssh master did not log in within %1 s: %2")
                  .arg(StartTimeoutMs / 1000)
                  .arg(QString::fromLocal8Bit(m_master->readAllStandardError()).trimmed());
    stopMaster();
    return {};
}

void SshdFixture::stopMaster() const
{
    if (!m_master)
        return;
    endProcess(*m_master);
    // Ended by a signal, ssh removes its socket itself.
    m_master.reset();
}

ProcessRun SshdFixture::ssh(const QString &command, const QByteArray &input, int timeoutMs) const
{
    QStringList args{QStringLiteral("-o"), QStringLiteral("BatchMode=yes"), QStringLiteral("-p"),
                     QString::number(m_port)};
    // Through the fixture's master when it has one, and never a login of its own then.
    const QString socket = sharedSocket();
    if (!socket.isEmpty())
        args << QStringLiteral("-S") << socket << QStringLiteral("-o")
             << QStringLiteral("ControlMaster=no");
    else
        qWarning("%s", qPrintable(m_error));
    args << destination() << command;
    return ProcessRun::run(sshWrapper(), args, input, timeoutMs);
}

ProcessRun SshdFixture::asTestUser(const QString &command, const QByteArray &input,
                                   int timeoutMs) const
{
    ProcessRun refused;
    const QByteArray user = testUser().toLocal8Bit();
    const struct passwd *account = testAccount();
    if (!account || m_home.isEmpty()) {
        refused.err = "The test user or its home is missing: run scripts/test.sh.\n";
        qWarning("%s", refused.err.constData());
        return refused;
    }
    const uid_t uid = account->pw_uid;
    const gid_t gid = account->pw_gid;
    const QString shell = QString::fromLocal8Bit(account->pw_shell);
    // The groups are looked up here: the child of a process with threads may only make system
    // calls between fork and exec.
    std::vector<gid_t> groups(32);
    int count = int(groups.size());
    if (::getgrouplist(user.constData(), gid, groups.data(), &count) < 0) {
        groups.resize(size_t(count));
        ::getgrouplist(user.constData(), gid, groups.data(), &count);
    }
    groups.resize(size_t(std::max(count, 0)));
    // What sshd gives a session without PAM (less its SSH_ variables).
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("USER"), testUser());
    environment.insert(QStringLiteral("LOGNAME"), testUser());
    environment.insert(QStringLiteral("HOME"), m_home);
    environment.insert(QStringLiteral("SHELL"), shell);
    environment.insert(QStringLiteral("PATH"),
                       QStringLiteral("/usr/local/bin:/usr/bin:/bin:/usr/games"));
    environment.insert(QStringLiteral("MAIL"), QStringLiteral("/var/mail/") + testUser());
    ProcessRun::Start start;
    start.folder = m_home;
    start.inChild = [uid, gid, groups] {
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 ||
            ::setuid(uid) != 0) {
            static const char message[] = "can't become the test user\n";
            [[maybe_unused]] const ssize_t written = ::write(2, message, sizeof message - 1);
            ::_exit(126);
        }
    };
    return ProcessRun::run(shell, {QStringLiteral("-c"), command}, input, timeoutMs, environment,
                           start);
}
