#include "editor/ExternalEdit.h"

#include "files/FileEdits.h"
#include "platform/Applications.h"
#include "platform/FileManager.h"
#include "platform/MainThread.h"
#include "remote/LocalPaths.h"

#include <QCoroTask>
#include <sys/stat.h>

ExternalEdit::ExternalEdit(const QString &remotePath, const QString &local, const RemoteFile &file,
                           FileEdits *edits, const QByteArray &server, int intervalMs,
                           QObject *parent)
    : QObject(parent), m_remotePath(remotePath), m_local(local), m_file(file), m_server(server),
      m_edits(edits), m_sent(stamp(local))
{
    QM_ASSERT_MAIN_THREAD();
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &ExternalEdit::check);
    m_timer.start();
}

ExternalEdit::~ExternalEdit() = default;

ExternalEdit::Stamp ExternalEdit::stamp(const QString &path)
{
    struct stat info {};
    if (::lstat(LocalPaths::bytes(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return Stamp{qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                 qint64(info.st_size)};
}

std::optional<QString> ExternalEdit::open(const std::optional<QString> &app) const
{
    QM_ASSERT_MAIN_THREAD();
    if (app)
        return Applications::launch(*app, m_local);
    // A program or a launcher is refused with its reason; it is never handed to a handler.
    if (const std::optional<QString> refused = FileManager::openRefusal(m_local))
        return refused;
    if (!FileManager::open(m_local))
        return std::nullopt;
    // No handler for the type: what edits plain text takes any document as text.
    if (const std::optional<Applications::Application> text =
            Applications::defaultFor(QStringLiteral("text/plain")))
        return Applications::launch(text->entry, m_local);
    return tr("There's no application here to edit “%1” with.").arg(m_file.name);
}

void ExternalEdit::check()
{
    QM_ASSERT_MAIN_THREAD();
    const Stamp now = stamp(m_local);
    // Waiting to settle only counts between two looks at which nothing else happened.
    if (m_sending || !now.date || now == m_sent || now == m_failed) {
        m_seen.reset();
        return;
    }
    if (now != m_seen) {
        m_seen = now;
        return;
    }
    // The same changed copy as one look ago: the application is done writing it.
    m_sending = true;
    send(now);
}

QCoro::Task<void> ExternalEdit::send(Stamp settled)
{
    bool sent = false;
    if (FileEdits *edits = m_edits) {
        try {
            sent = co_await m_guard(edits->saveEdit(*this));
        } catch (const AwaitGuard::Gone &) {
            co_return;
        }
    }
    // The stamp that settled counts, not the one after the put: a save made while it ran is
    // sent on a later look.
    if (sent)
        m_sent = settled;
    else
        m_failed = settled;
    m_seen.reset();
    m_sending = false;
    Q_EMIT sendEnded();
}

bool ExternalEdit::stopUnsent()
{
    QM_ASSERT_MAIN_THREAD();
    m_timer.stop();
    return !m_sending && unsent();
}

bool ExternalEdit::unsent() const
{
    const Stamp now = stamp(m_local);
    return now.date && now != m_sent;
}
