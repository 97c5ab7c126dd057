/*
 * Plays a tone by running a child process in a coroutine, and loops by letting each finished run
 * start the next. start() makes a Cancellation handle, which m_playing points to while that tone
 * is current. stop() clears m_playing and cancels the handle, and the run deletes it when it
 * resumes. For a loop, the m_end timer calls stop() when the time is up.
 */
#include "kit/AlarmPlayer.h"

#include "kit/AlarmTones.h"
#include "platform/Cancellation.h"
#include "platform/Logging.h"
#include "platform/ProgramRunner.h"

#include <QCoroTask>
#include <QTimer>

AlarmPlayer::AlarmPlayer(QObject *parent) : AlarmPlayer(Options(), parent) {}

AlarmPlayer::AlarmPlayer(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_end(new QTimer(this))
{
    if (m_options.folder.isEmpty())
        m_options.folder = AlarmTones::systemFolder();
    m_end->setSingleShot(true);
    connect(m_end, &QTimer::timeout, this, &AlarmPlayer::stop);
}

AlarmPlayer::~AlarmPlayer()
{
    stop();
}

void AlarmPlayer::start(const QString &id, bool once)
{
    // The earlier run may still be ending after this. It holds a handle of its own, so it can't
    // disturb the state set below.
    stop();
    const QString tone = AlarmTones::known(id, m_options.folder);
    auto file = AlarmTones::url(tone, m_options.folder);
    if (!file)
        file = AlarmTones::url(AlarmTones::fallback(), m_options.folder);
    if (!file) {
        qCWarning(lcApp) << "No alarm tone to play in" << m_options.folder;
        return;
    }
    m_once = once;
    auto *playing = new Cancellation(this);
    m_playing = playing;
    if (!once)
        m_end->start(m_options.loopMs);
    Q_EMIT playingChanged(true);
    play(file->toLocalFile(), playing);
}

void AlarmPlayer::stop()
{
    m_end->stop();
    if (!m_playing)
        return;
    Cancellation *playing = m_playing;
    m_playing = nullptr;
    // Ends the child; the run that owns it deletes the handle when it has ended.
    playing->cancel();
    Q_EMIT playingChanged(false);
}

void AlarmPlayer::play(const QString &file, Cancellation *playing)
{
    // The lambda captures nothing: a coroutine keeps its parameters in its own frame, while
    // captures would be gone once play() returns.
    auto run = [](QPointer<AlarmPlayer> player, QString program, QString file,
                  QPointer<Cancellation> handle) -> QCoro::Task<> {
        ProgramRunner::Options options;
        options.cancellation = handle;
        options.finishTimeoutMs = -1;
        options.stopGraceMs = 500;
        bool again = false;
        QString problem;
        try {
            const QStringList arguments{QStringLiteral("--"), file};
            const ProgramRunner::Result result =
                co_await ProgramRunner::run(program, arguments, options);
            // A failing player would fail again at once: no sound server, or a file it
            // cannot play.
            again = result.succeeded();
            if (!again)
                problem = QString::fromLocal8Bit(result.errors).trimmed();
        } catch (const Cancelled &) {
        } catch (const Failure &failure) {
            problem = failure.message();
        }
        // While the child ran, the player may have been deleted, stopped or started on another
        // tone. Its members then no longer describe this run, so only the handle is cleaned up;
        // deleting a null one does nothing.
        if (!player || !handle || handle->isCancelled()) {
            delete handle;
            co_return;
        }
        if (!again)
            qCWarning(lcApp).noquote() << "The alarm player failed:" << problem;
        if (again && !player->m_once) {
            // The next round takes over the same handle, so one stop() ends whichever round is
            // running. m_end is not restarted, so the limit counts from start().
            player->play(file, handle);
            co_return;
        }
        // Played to its end, or failed.
        player->m_end->stop();
        // Cleared before the signal, so isPlaying() is false in its slots and a slot may start
        // another tone.
        player->m_playing = nullptr;
        delete handle;
        Q_EMIT player->playingChanged(false);
    };
    run(this, m_options.program, file, playing);
}
