#include "terminal/TerminalSession.h"

#include "platform/PtyProcess.h"
#include "terminal/NotificationText.h"
#include "terminal/PasswordPrompt.h"
#include "terminal/ScreenCopy.h"
#include "terminal/SessionLogWriter.h"
#include "terminal/TerminalTitles.h"
#include "vt/TerminalEmulator.h"
#include "vt/TerminalKeys.h"

#include <QPointer>
#include <QProcessEnvironment>

namespace {

// What the parser keeps of the screen it left, for atPasswordPrompt().
enum PromptState {
    AtPrompt = 1,   // counting a full-screen program's
    FullScreen = 2, // the alternate screen
};

} // namespace

TerminalSession::TerminalSession(QObject *parent)
    : QObject(parent), m_emulator(std::make_unique<TerminalEmulator>()),
      m_process(std::make_unique<PtyProcess>()), m_log(new SessionLogWriter(this)),
      m_parsedFrame(std::make_unique<ScreenCopy>())
{
    TerminalEmulator *emulator = m_emulator.get();
    // Answers go out as they are parsed, from the parser's thread; they and typed input each
    // go out whole (toProgram).
    connect(
        emulator, &TerminalEmulator::sendToProgram, this,
        [this](const QByteArray &bytes) { toProgram(bytes); }, Qt::DirectConnection);
    // The rest is reported while the parser holds the lock, kept (the latest of each) and
    // delivered on this object's thread. What the program reports is cleaned here, before any
    // window, tab or menu shows it.
    connect(
        emulator, &TerminalEmulator::titleChanged, this,
        [this](const QString &title) { reported(m_reports.title(TerminalTitles::title(title))); },
        Qt::DirectConnection);
    connect(
        emulator, &TerminalEmulator::currentDirectoryChanged, this,
        [this](const QString &report) {
            if (const auto directory = TerminalTitles::directory(report))
                reported(m_reports.directory(*directory));
        },
        Qt::DirectConnection);
    connect(
        emulator, &TerminalEmulator::clipboardWriteRequested, this,
        [this](const QByteArray &, const QByteArray &text) { reported(m_reports.clipboard(text)); },
        Qt::DirectConnection);
    connect(
        emulator, &TerminalEmulator::bell, this, [this] { reported(m_reports.bell()); },
        Qt::DirectConnection);
    m_oscObservation = emulator->observeOsc([this](int code, const QByteArray &payload) {
        if (const auto text = NotificationText::notificationText(code, payload))
            reported(m_reports.notification(*text));
    });
    m_process->setOutputConsumer([this](const QList<QByteArray> &chunks) { parse(chunks); });
    // The process reports its end once the parser has had all the output; what the parser
    // posted is already queued, so closed() goes behind it.
    connect(m_process.get(), &PtyProcess::finished, this,
            [this](int code, PtyProcess::ExitStatus status) {
                const std::optional<int> exitCode = status == PtyProcess::ExitStatus::CrashExit
                                                        ? std::nullopt
                                                        : std::optional<int>(code);
                QMetaObject::invokeMethod(
                    this, [this, exitCode] { Q_EMIT closed(exitCode); }, Qt::QueuedConnection);
            });
    connect(m_log, &SessionLogWriter::failed, this, [this](const QString &error) {
        m_logging = false;
        Q_EMIT logFailed(error);
    });
}

TerminalSession::~TerminalSession()
{
    // The parser reaches this object, and the process through m_process (an answer, or input
    // that waited for the emulator): the process, whose end ends the parser's thread, goes
    // first, while m_process still points at it.
    delete m_process.get();
    [[maybe_unused]] PtyProcess *const gone = m_process.release();
    m_oscObservation.reset();
    flushLog();
}

bool TerminalSession::start(const QString &program, const QStringList &arguments,
                            const QStringList &environment, int rows, int columns)
{
    QProcessEnvironment env;
    for (const QString &entry : environment) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (equals > 0)
            env.insert(entry.left(equals), entry.mid(equals + 1));
    }
    m_started = true;
    const Lock locked = lock();
    if (rows > 0 && columns > 0 && (rows != m_emulator->rows() || columns != m_emulator->columns()))
        m_emulator->resize(rows, columns);
    if (!m_process->start(program, arguments, env, m_emulator->rows(), m_emulator->columns())) {
        m_error = m_process->errorString();
        return false;
    }
    m_error.clear();
    return true;
}

TerminalSession::Lock TerminalSession::lock() const
{
    m_waiting.fetch_add(1);
    Lock locked(m_mutex);
    m_waiting.fetch_sub(1);
    m_waiting.notify_all();
    return locked;
}

TerminalSession::Lock TerminalSession::tryLock() const
{
    return Lock(m_mutex, std::try_to_lock);
}

bool TerminalSession::atPasswordPrompt(bool fullScreenToo) const
{
    if (const Lock locked = tryLock(); locked.owns_lock())
        return PasswordPrompt::isAtPasswordPrompt(m_emulator.get(), fullScreenToo);
    const int state = m_parsedPrompt;
    return (state & AtPrompt) && (fullScreenToo || !(state & FullScreen));
}

void TerminalSession::captureScreen(ScreenCopy &into, qint64 top) const
{
    // Lines above the scrollback's first are gone, and a view never starts below the screen.
    const qint64 live = m_emulator->screenTop();
    into.capture(*m_emulator, top < 0 ? live : qBound(m_emulator->firstLine(), top, live),
                 m_emulator->rows());
    into.setGeneration(m_generation);
}

bool TerminalSession::copyScreen(ScreenCopy &into, std::optional<qint64> top)
{
    const qint64 from = top ? qMax<qint64>(0, *top) : -1;
    Lock locked(m_mutex, std::try_to_lock);
    if (!locked.owns_lock()) {
        m_frameTop = from;
        m_frameWanted = true;
        // The parser may have let go just before the wish: then it is not at work now.
        locked.try_lock();
        if (!locked.owns_lock() || !m_frameWanted.exchange(false))
            return false;
    }
    captureScreen(into, from);
    // A copy the parser made before this one and that was not taken yet is older: taken after
    // this one, it would put the screen back.
    const std::lock_guard guard(m_frameMutex);
    m_frameMade = false;
    return true;
}

bool TerminalSession::takeFrame(ScreenCopy &into)
{
    // The parser holds it only while it makes a copy, and says frameReady after.
    const std::unique_lock guard(m_frameMutex, std::try_to_lock);
    if (!guard.owns_lock() || !m_frameMade)
        return false;
    std::swap(into, *m_parsedFrame);
    m_frameMade = false;
    return true;
}

bool TerminalSession::isRunning() const
{
    return m_process->isRunning();
}

qint64 TerminalSession::pid() const
{
    return m_process->pid();
}

void TerminalSession::terminate()
{
    m_terminated = true;
    m_process->terminate();
}

void TerminalSession::send(const QString &text)
{
    typeBytes(text.toUtf8());
}

bool TerminalSession::keyPress(int qtKey, Qt::KeyboardModifiers modifiers, const QString &text,
                               bool altAsMeta)
{
    // Keys that type text are the same in every mode.
    if (TerminalKeys::specialKey(qtKey, modifiers) == 0) {
        const QByteArray bytes = TerminalKeys::textBytes(qtKey, modifiers, text, altAsMeta);
        if (bytes.isEmpty())
            return false;
        typeBytes(bytes);
        return true;
    }
    typeEncoded([qtKey, modifiers, text, altAsMeta](TerminalEmulator &emulator) {
        emulator.keyPress(qtKey, modifiers, text, altAsMeta);
    });
    return true;
}

void TerminalSession::paste(const QString &text)
{
    typeEncoded([text](TerminalEmulator &emulator) { emulator.paste(text); });
}

void TerminalSession::setFocused(bool focused)
{
    typeEncoded([focused](TerminalEmulator &emulator) { emulator.setFocused(focused); });
}

void TerminalSession::mouseMove(int row, int column, Qt::KeyboardModifiers modifiers)
{
    typeEncoded([row, column, modifiers](TerminalEmulator &emulator) {
        emulator.mouseMove(row, column, modifiers);
    });
}

void TerminalSession::mouseButton(int button, bool pressed, int row, int column,
                                  Qt::KeyboardModifiers modifiers)
{
    typeEncoded([button, pressed, row, column, modifiers](TerminalEmulator &emulator) {
        emulator.mouseButton(button, pressed, row, column, modifiers);
    });
}

void TerminalSession::toProgram(const QByteArray &bytes)
{
    // Listeners hear of the writes in the order the program gets them.
    const std::lock_guard guard(m_sendMutex);
    m_process->write(bytes);
    Q_EMIT sentToProgram(bytes);
}

void TerminalSession::typeBytes(const QByteArray &bytes)
{
    {
        std::lock_guard guard(m_typedMutex);
        if (m_typed.empty()) {
            toProgram(bytes);
            return;
        }
    }
    // Behind input that waits for the emulator.
    typeEncoded([bytes](TerminalEmulator &emulator) { emulator.send(bytes); });
}

void TerminalSession::typeEncoded(std::function<void(TerminalEmulator &)> encode)
{
    {
        std::lock_guard guard(m_typedMutex);
        m_typed.push_back(std::move(encode));
        m_typedWaiting = true;
    }
    // Now if the emulator is free; otherwise the parser has it and encodes this after its
    // piece, or it let go meanwhile and looks again once it has.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const Lock locked(m_mutex, std::try_to_lock);
    if (locked.owns_lock())
        typeWaiting();
}

void TerminalSession::typeWaiting()
{
    std::lock_guard guard(m_typedMutex);
    m_typedWaiting = false;
    while (!m_typed.empty()) {
        const std::function<void(TerminalEmulator &)> encode = std::move(m_typed.front());
        m_typed.pop_front();
        encode(*m_emulator);
    }
}

void TerminalSession::printText(const QString &text)
{
    {
        const Lock locked = lock();
        m_emulator->feed(text.toUtf8());
        ++m_generation;
    }
    announceOutput();
}

void TerminalSession::resize(int rows, int columns)
{
    // The program learns the size it has in the same step, so output that was meant for the
    // old size is parsed before both, and output for the new one after.
    const Lock locked = lock();
    m_emulator->resize(rows, columns);
    m_process->setWindowSize(m_emulator->rows(), m_emulator->columns());
    ++m_generation;
}

void TerminalSession::setLogFolder(const std::optional<QString> &folder)
{
    // What was parsed so far belongs to the folder before: whoever saw it on the screen and
    // then ends the log finds it there.
    flushLog();
    m_log->setFolder(folder);
    m_logging = m_log->folder().has_value();
}

std::optional<QString> TerminalSession::logFolder() const
{
    return m_log->folder();
}

void TerminalSession::parse(const QList<QByteArray> &chunks)
{
    // The log gets the output before the signals that the output causes, and it is kept
    // before the screen shows it, so a log that stops takes everything shown.
    if (m_logging) {
        bool first;
        {
            std::lock_guard guard(m_logMutex);
            first = m_logPending.isEmpty();
            m_logPending.append(chunks);
        }
        if (first)
            QMetaObject::invokeMethod(this, &TerminalSession::flushLog, Qt::QueuedConnection);
    }
    for (const QByteArray &chunk : chunks) {
        // The lock is let go between pieces, and whoever waits for it goes first (a mutex
        // would hand it straight back to this thread): a frame or a key waits for one piece
        // at most.
        for (int waiting; (waiting = m_waiting.load()) > 0;)
            m_waiting.wait(waiting);
        const Lock locked(m_mutex);
        m_emulator->feed(chunk);
        ++m_generation;
        if (m_frameWanted.exchange(false)) {
            {
                std::lock_guard guard(m_frameMutex);
                captureScreen(*m_parsedFrame, m_frameTop);
                m_frameMade = true;
            }
            QMetaObject::invokeMethod(
                this, [this] { Q_EMIT frameReady(); }, Qt::QueuedConnection);
        }
        if (&chunk == &chunks.back())
            m_parsedPrompt =
                (PasswordPrompt::isAtPasswordPrompt(m_emulator.get(), true) ? AtPrompt : 0) |
                (m_emulator->isAlternateScreen() ? FullScreen : 0);
        if (m_typedWaiting)
            typeWaiting();
    }
    // Input queued after the last look above, while the emulator was still held here (the
    // typist found it taken, so it was left to this thread): looked for once the emulator is
    // let go, until a look finds none.
    for (;;) {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!m_typedWaiting)
            break;
        const Lock locked(m_mutex);
        typeWaiting();
    }
    announceOutput();
}

void TerminalSession::flushLog()
{
    QList<QByteArray> chunks;
    {
        std::lock_guard guard(m_logMutex);
        chunks.swap(m_logPending);
    }
    for (const QByteArray &chunk : std::as_const(chunks))
        m_log->write(chunk);
}

void TerminalSession::reported(bool first)
{
    if (first)
        QMetaObject::invokeMethod(this, &TerminalSession::deliverReports, Qt::QueuedConnection);
}

void TerminalSession::deliverReports()
{
    // The output that caused them goes to the log first, as for outputArrived.
    flushLog();
    const ParserReports::Reports reports = m_reports.take();
    // A receiver may close the session: the rest is then for no one.
    const QPointer<TerminalSession> self(this);
    if (reports.title)
        Q_EMIT titleChanged(*reports.title);
    if (self && reports.directory)
        Q_EMIT directoryChanged(*reports.directory);
    if (self && reports.clipboard)
        Q_EMIT clipboardWriteRequested(*reports.clipboard);
    for (const QString &text : reports.notifications) {
        if (self)
            Q_EMIT notification(text);
    }
    if (self && reports.bell)
        Q_EMIT bell();
}

void TerminalSession::announceOutput()
{
    if (m_outputPending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_outputPending = false;
            Q_EMIT outputArrived();
        },
        Qt::QueuedConnection);
}
