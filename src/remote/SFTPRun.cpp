#include "remote/SFTPRun.h"

#include "platform/OutputFile.h"
#include "platform/ProgramRunner.h"
#include "platform/PtyProcess.h"

#include <QCoreApplication>
#include <QProcess>
#include <QPromise>
#include <QTimer>

namespace {

// A cancelled sftp without a terminal is asked to end (SIGTERM, on which it ends its ssh too),
// then killed.
constexpr int CancelledGraceMs = 2000;

struct SFTPRunMessages {
    Q_DECLARE_TR_FUNCTIONS(SFTPRun)
};

} // namespace

SFTPRun::SFTPRun(ProgressCallback progress)
    : m_progress(std::move(progress)), m_queue(QStringLiteral("quillmere.sftp"))
{
}

SFTPRun::SFTPRun(OutputReader reader, QString folder)
    : m_reader(std::move(reader)), m_folder(std::move(folder)),
      m_queue(QStringLiteral("quillmere.sftp"))
{
}

SFTPRun::~SFTPRun()
{
    // The process lives on the queue's thread and goes there: its destructor ends a program
    // that still runs. The queue's own destructor waits for this job.
    m_queue.submit([this] {
        delete m_process;
        m_process = nullptr;
        if (m_child) {
            QObject::disconnect(m_child, nullptr, nullptr, nullptr);
            if (m_child->state() != QProcess::NotRunning) {
                m_child->kill();
                m_child->waitForFinished();
            }
            delete m_child;
            m_child = nullptr;
        }
        delete m_reading;
        m_reading = nullptr;
        if (m_done)
            deliver(std::nullopt);
        m_file.reset();
    });
}

QFuture<SFTPRun::Outcome> SFTPRun::run(const QString &program, const QStringList &arguments,
                                       const QProcessEnvironment &environment)
{
    auto done = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = done->future();
    done->start();
    m_queue.submit([this, done, program, arguments, environment] {
        m_done = done;
        if (m_cancelled) {
            deliver(std::nullopt);
            return;
        }
        if (m_reader)
            startInFile(program, arguments, environment);
        else
            start(program, arguments, environment);
    });
    return future;
}

void SFTPRun::cancel()
{
    m_queue.submit([this] {
        m_cancelled = true;
        if (m_process)
            m_process->terminate();
        if (m_child && m_child->state() != QProcess::NotRunning) {
            m_child->terminate();
            QTimer::singleShot(CancelledGraceMs, m_child, &QProcess::kill);
        }
    });
}

void SFTPRun::start(const QString &program, const QStringList &arguments,
                    const QProcessEnvironment &environment)
{
    m_process = new PtyProcess;
    QObject::connect(m_process, &PtyProcess::output, m_process,
                     [this](const QByteArray &bytes) { received(bytes); });
    QObject::connect(m_process, &PtyProcess::finished, m_process,
                     [this](int exitCode, PtyProcess::ExitStatus status) {
                         deliver(status == PtyProcess::ExitStatus::NormalExit
                                     ? std::optional<int>(exitCode)
                                     : std::nullopt);
                     });
    // A program that cannot start gives an outcome without a status; why is not passed on.
    if (!m_process->start(program, arguments, environment, Rows, Columns))
        deliver(std::nullopt);
}

void SFTPRun::startInFile(const QString &program, const QStringList &arguments,
                          const QProcessEnvironment &environment)
{
    m_file = std::make_unique<OutputFile>(m_folder);
    if (!m_file->isOpen()) {
        // Told as sftp's own last line would be.
        m_output = SFTPRunMessages::tr("Can't make a file in %1: %2")
                       .arg(m_folder, m_file->errorString())
                       .toUtf8();
        deliver(std::nullopt);
        return;
    }
    m_child = new QProcess;
    ProgramRunner::Options options;
    options.environment = environment;
    options.outputFile = m_file->descriptor();
    ProgramRunner::prepare(*m_child, options);
    m_child->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(
        m_child, &QProcess::finished, m_child, [this](int exitCode, QProcess::ExitStatus status) {
            // Everything it wrote, before its end is told.
            while (readFile() > 0) {
            }
            deliver(status == QProcess::NormalExit ? std::optional<int>(exitCode) : std::nullopt);
        });
    QObject::connect(m_child, &QProcess::errorOccurred, m_child,
                     [this](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             deliver(std::nullopt);
                     });
    m_reading = new QTimer;
    m_reading->setSingleShot(true);
    m_reading->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_reading, &QTimer::timeout, m_reading, [this] { scheduleRead(readFile()); });
    m_child->start(program, arguments);
    if (m_done)
        m_reading->start(m_readWaitMs);
}

qsizetype SFTPRun::readFile()
{
    if (!m_file)
        return 0;
    const QByteArray bytes = m_file->readMore(ReadBytes);
    if (!bytes.isEmpty())
        m_reader(bytes);
    return bytes.size();
}

void SFTPRun::scheduleRead(qsizetype read)
{
    if (!m_done || !m_reading)
        return;
    // More is there already when the reader had its most at once; while nothing comes, sftp
    // waits for the server, and the file is looked at ever less often.
    m_readWaitMs = read > 0 ? ShortestReadWaitMs : std::min(2 * m_readWaitMs, LongestReadWaitMs);
    m_reading->start(read >= ReadBytes ? 0 : m_readWaitMs);
}

void SFTPRun::received(const QByteArray &bytes)
{
    m_output += bytes;
    if (!m_progress)
        return;
    if (m_shown && m_shownAt.isValid() && m_shownAt.elapsed() < ProgressIntervalMs)
        return;
    const QByteArray tail = m_output.right(ProgressTailBytes);
    const std::optional<SFTP::Progress> parsed = SFTP::progress(QString::fromUtf8(tail));
    if (!parsed)
        return;
    // An unchanged meter is neither delivered again nor restarts the wait.
    if (m_shown && *m_shown == *parsed)
        return;
    m_shown = parsed;
    m_shownAt.start();
    m_progress(*parsed);
}

void SFTPRun::deliver(std::optional<int> status)
{
    if (!m_done)
        return;
    if (m_reading)
        m_reading->stop();
    // A reader had the output as it came; a failure is told from all of it.
    if (m_reader && m_file && m_file->isOpen() && status != 0)
        m_output = m_file->all();
    const std::shared_ptr<QPromise<Outcome>> done = std::move(m_done);
    m_done.reset();
    done->addResult(Outcome{status, m_output});
    done->finish();
}
