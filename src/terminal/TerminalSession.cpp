#include "terminal/TerminalSession.h"

#include "platform/PtyProcess.h"
#include "terminal/NotificationText.h"
#include "terminal/SessionLogWriter.h"
#include "terminal/TerminalTitles.h"
#include "vt/TerminalEmulator.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>

TerminalSession::TerminalSession(QObject *parent)
    : QObject(parent), m_emulator(std::make_unique<TerminalEmulator>()),
      m_process(std::make_unique<PtyProcess>()), m_log(new SessionLogWriter(this))
{
    TerminalEmulator *emulator = m_emulator.get();
    connect(emulator, &TerminalEmulator::sendToProgram, this,
            [this](const QByteArray &bytes) { m_process->write(bytes); });
    // What the program reports is cleaned here, before any window, tab or menu shows it.
    connect(emulator, &TerminalEmulator::titleChanged, this,
            [this](const QString &title) { Q_EMIT titleChanged(TerminalTitles::title(title)); });
    connect(emulator, &TerminalEmulator::currentDirectoryChanged, this,
            [this](const QString &report) {
                if (const auto directory = TerminalTitles::directory(report))
                    Q_EMIT directoryChanged(*directory);
            });
    connect(emulator, &TerminalEmulator::bell, this, &TerminalSession::bell);
    // The observer runs while the output is parsed: the notification goes out afterwards.
    m_oscObservation = emulator->observeOsc([this](int code, const QByteArray &payload) {
        const auto text = NotificationText::notificationText(code, payload);
        if (!text)
            return;
        QMetaObject::invokeMethod(
            this, [this, text = *text] { Q_EMIT notification(text); }, Qt::QueuedConnection);
    });
    connect(m_process.get(), &PtyProcess::output, this, &TerminalSession::received);
    connect(m_process.get(), &PtyProcess::finished, this,
            [this](int code, PtyProcess::ExitStatus status) {
                Q_EMIT closed(status == PtyProcess::ExitStatus::CrashExit
                                  ? std::nullopt
                                  : std::optional<int>(code));
            });
    connect(m_log, &SessionLogWriter::failed, this, &TerminalSession::logFailed);
}

TerminalSession::~TerminalSession()
{
    // The observer reaches this object: it stops before the rest goes.
    m_oscObservation.reset();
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
    if (rows > 0 && columns > 0 && (rows != m_emulator->rows() || columns != m_emulator->columns()))
        m_emulator->resize(rows, columns);
    if (!m_process->start(program, arguments, env, m_emulator->rows(), m_emulator->columns())) {
        m_error = m_process->errorString();
        return false;
    }
    m_error.clear();
    return true;
}

bool TerminalSession::isRunning() const
{
    return m_process->isRunning();
}

void TerminalSession::terminate()
{
    m_process->terminate();
}

void TerminalSession::send(const QString &text)
{
    m_emulator->sendText(text);
}

void TerminalSession::printText(const QString &text)
{
    m_emulator->feed(text.toUtf8());
}

void TerminalSession::resize(int rows, int columns)
{
    m_emulator->resize(rows, columns);
    m_process->setWindowSize(rows, columns);
}

void TerminalSession::setLogFolder(const std::optional<QString> &folder)
{
    m_log->setFolder(folder);
}

std::optional<QString> TerminalSession::logFolder() const
{
    return m_log->folder();
}

void TerminalSession::received(const QByteArray &bytes)
{
    m_log->write(bytes);
    // One outputArrived for a burst: reads that come before the main loop runs the call are
    // covered by it.
    if (!m_outputPending) {
        m_outputPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_outputPending = false;
                Q_EMIT outputArrived();
            },
            Qt::QueuedConnection);
    }
    QElapsedTimer parsing;
    parsing.start();
    m_emulator->feed(bytes);
    m_parsingNs += parsing.nsecsElapsed();
}
