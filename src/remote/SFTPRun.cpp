#include "remote/SFTPRun.h"

#include "platform/PtyProcess.h"

#include <QPromise>

SFTPRun::SFTPRun(ProgressCallback progress)
    : m_progress(std::move(progress)), m_queue(QStringLiteral("quillmere.sftp"))
{
}

SFTPRun::~SFTPRun()
{
    // The process lives on the queue's thread and goes there: its destructor ends a program
    // that still runs. The queue's own destructor waits for this job.
    m_queue.submit([this] {
        delete m_process;
        m_process = nullptr;
        if (m_done)
            deliver(std::nullopt);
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
    const std::shared_ptr<QPromise<Outcome>> done = std::move(m_done);
    m_done.reset();
    done->addResult(Outcome{status, m_output});
    done->finish();
}
