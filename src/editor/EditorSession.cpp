#include "editor/EditorSession.h"

#include "editor/CopyDigest.h"
#include "editor/EditorEvents.h"
#include "editor/SingleFiles.h"
#include "files/BrowserHolds.h"
#include "files/FileEditing.h"
#include "platform/Failure.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "remote/ReadingPool.h"
#include "remote/RemoteText.h"
#include "remote/ServerSession.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

namespace {

QString tooBig(const QString &name)
{
    return EditorSession::tr("%1 is too big for the editor (at most 5 MB).")
        .arg(EditorSession::quoted(name));
}

// A name from the server on one line of plain text: undecodable bytes and control characters
// show as marks, and "[*]", which a window title reads as the place of its modified mark,
// stays as it is.
QString shownName(const QString &text)
{
    QString shown = Text::oneLine(RemoteText::shown(text));
    shown.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return shown;
}

// The folder of a path, "/" when it has none.
QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// A file as read, in the view's form, and the digest of its bytes.
struct Prepared {
    std::optional<EditorText> text;
    QByteArray digest;
};

} // namespace

QString EditorSession::quoted(const QString &name)
{
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
}

std::optional<QString> EditorSession::refusal(const RemoteFile &file)
{
    if (file.size > Limit)
        return tooBig(file.name);
    // A device, a pipe or a socket would never end, or end somewhere else than its content.
    return SingleFiles::notRegular(file, file.name);
}

EditorSession::EditorSession(const RemoteFile &file, const QString &folder,
                             const EditedServer &server, ReplaceQuestion replace, QObject *parent)
    : QObject(parent), m_server(server.session), m_files(server.files),
      m_editable(server.files != nullptr), m_host(server.session->host().id),
      m_path(Paths::joined(folder, file.name)), m_name(file.name), m_file(file),
      m_replace(std::move(replace))
{
    // The editor works over the session after the window that showed it closed.
    BrowserHolds::hold(server.session);
}

EditorSession::~EditorSession()
{
    end();
}

QString EditorSession::serverName() const
{
    if (!m_server)
        return {};
    const Host &host = m_server->host();
    return host.name.isEmpty() ? host.address : host.name;
}

QString EditorSession::closedMessage() const
{
    return tr("The connection to %1 was closed.").arg(serverName());
}

FileEditing &EditorSession::files() const
{
    if (!m_server)
        throw Failure(closedMessage());
    if (!m_editable)
        throw Failure(tr("Quillmere can't edit files here."));
    if (!m_files)
        throw Failure(closedMessage());
    return *m_files;
}

QString EditorSession::title() const
{
    // Name, em dash, server, en dash, folder.
    return shownName(m_name) + QStringLiteral(" \u2014 ") + shownName(serverName()) +
           QStringLiteral(" \u2013 ") + shownName(folderOf(m_path));
}

QString EditorSession::heading() const
{
    switch (m_state) {
    case State::Loading:
        return tr("Opening %1…").arg(quoted(m_name));
    case State::Failed:
        return tr("Can't Open %1").arg(quoted(m_name));
    case State::Ready:
    case State::Saving:
        break;
    }
    return {};
}

QString EditorSession::status() const
{
    if (m_problem)
        return *m_problem;
    switch (m_state) {
    case State::Saving:
        return tr("Saving…");
    case State::Ready:
        return m_edited ? tr("Edited") : tr("Saved on the server");
    case State::Loading:
    case State::Failed:
        break;
    }
    return {};
}

bool EditorSession::canSave() const
{
    return m_edited && m_state == State::Ready;
}

bool EditorSession::asksBeforeClose() const
{
    return m_edited && !m_closing;
}

void EditorSession::setText(const QString &text)
{
    m_text = text;
    m_textBehind = false;
    updateEdited();
}

void EditorSession::textChanged(qsizetype length, const std::function<QString()> &text)
{
    // A text of another length than the saved one differs from it. The saved text changes only
    // in a load, which replaces the text, and in a save, which reads the text as handed over:
    // while one runs (or nothing is read) the text is taken.
    if (m_state == State::Ready && !m_saving && length != m_saved.body.size()) {
        m_textBehind = true;
        updateEdited();
        return;
    }
    setText(text());
}

void EditorSession::setClosing()
{
    m_closing = true;
}

void EditorSession::end()
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_edited) {
        m_edited = false;
        Q_EMIT EditorEvents::instance().editedChanged(this, m_name, false);
    }
    BrowserHolds::release(m_server.data());
}

void EditorSession::setState(State state, const QString &failure)
{
    if (m_state == state && m_failure == failure)
        return;
    m_state = state;
    m_failure = failure;
    Q_EMIT stateChanged();
    updateEdited();
}

void EditorSession::setProblem(const std::optional<QString> &problem)
{
    if (m_problem == problem)
        return;
    m_problem = problem;
    Q_EMIT problemChanged();
}

void EditorSession::updateEdited()
{
    if (m_ended)
        return;
    const bool edited = m_state != State::Loading && m_state != State::Failed &&
                        (m_textBehind || EditorText::differ(m_text, m_saved.body));
    if (edited == m_edited)
        return;
    m_edited = edited;
    Q_EMIT EditorEvents::instance().editedChanged(this, m_name, edited);
    Q_EMIT editedChanged(edited);
}

QCoro::Task<void> EditorSession::load()
{
    QM_ASSERT_MAIN_THREAD();
    if (m_state == State::Saving)
        co_return;
    setState(State::Loading);
    QPointer<EditorSession> self(this);
    try {
        if (!m_server)
            throw Failure(closedMessage());
        // A link is checked where it leads: the listing gave the link's own size.
        if (m_file.kind == RemoteFile::Kind::Link) {
            const std::optional<RemoteFile> target = co_await m_guard(m_server->rowAt(m_path));
            if (target && target->size > Limit)
                throw Failure(tooBig(m_name));
            if (target) {
                if (const std::optional<QString> refused = SingleFiles::notRegular(*target, m_name))
                    throw Failure(*refused);
            }
        }
        const QString read = co_await m_guard(files().readText(m_path, Limit));
        // A passage over every character, twice for a few megabytes: on the reading pool.
        QFuture<Prepared> preparing = QtConcurrent::run(&readingPool(), [read] {
            // The text was decoded from strict UTF-8, so it encodes back to exactly the bytes
            // read.
            return Prepared{EditorText::fromFile(read), CopyDigest::ofBytes(read.toUtf8())};
        });
        Prepared prepared = co_await m_guard.awaited<Prepared>(std::move(preparing));
        if (!prepared.text)
            throw Failure(tr("Quillmere can't show this file in the editor without changing it."));
        m_saved = std::move(*prepared.text);
        m_onServer = std::move(prepared.digest);
        m_text = m_saved.body;
        m_textBehind = false;
        Q_EMIT textLoaded(m_text);
        setProblem(std::nullopt);
        setState(State::Ready);
    } catch (const AwaitGuard::Gone &) {
        // The editor went, or the server's session under it did.
        if (!self)
            throw;
        setState(State::Failed, closedMessage());
    } catch (const Failure &failure) {
        setState(State::Failed, failure.message());
    }
}

QCoro::Task<bool> EditorSession::changedOnServer()
{
    if (!m_server)
        co_return false;
    // Byte for byte: a change of line ends (dos2unix) or of the byte order mark alone is a
    // change, which a save would undo. Bytes that are no longer text differ too.
    std::optional<QByteArray> now;
    try {
        now = CopyDigest::ofBytes(co_await m_guard(files().contents(m_path, Limit)));
    } catch (const Failure &) {
    }
    if (now)
        co_return *now != m_onServer;
    // Too big or unreadable: changed while the server still lists it; gone (or not listed),
    // it is written again without a question.
    if (!m_server)
        co_return false;
    const std::optional<RemoteFile> listed = co_await m_guard(m_server->rowAt(m_path));
    co_return listed.has_value();
}

QCoro::Task<void> EditorSession::save()
{
    QM_ASSERT_MAIN_THREAD();
    // One save at a time: a second one would find the first one's write "changed".
    if (m_saving || m_state != State::Ready || !m_edited)
        co_return;
    m_saving = true;
    QPointer<EditorSession> self(this);
    try {
        const bool changed = co_await m_guard(changedOnServer());
        if (changed) {
            bool replace = false;
            if (m_replace) {
                QCoro::Task<bool> asking = m_replace(m_name);
                replace = co_await m_guard(std::move(asking));
            }
            if (!replace) {
                m_saving = false;
                co_return;
            }
        }
        if (!m_server)
            throw Failure(closedMessage());
        setState(State::Saving);
        // The text as the write begins: typing meanwhile stays edited.
        EditorText written = m_saved;
        // The editor hands its text over before it saves.
        Q_ASSERT(!m_textBehind);
        written.body = m_text;
        // A passage over every character, and the digest of a few megabytes: on the reading
        // pool.
        QFuture<std::pair<QString, QByteArray>> converting =
            QtConcurrent::run(&readingPool(), [written] {
                QString file = written.toFile();
                QByteArray digest = CopyDigest::ofBytes(file.toUtf8());
                return std::make_pair(std::move(file), std::move(digest));
            });
        const std::pair<QString, QByteArray> converted =
            co_await m_guard.awaited<std::pair<QString, QByteArray>>(std::move(converting));
        co_await m_guard(files().writeText(converted.first, m_path, m_file));
        m_saved = written;
        m_onServer = converted.second;
        setProblem(std::nullopt);
    } catch (const AwaitGuard::Gone &) {
        if (!self)
            throw;
        setProblem(closedMessage());
    } catch (const Failure &failure) {
        setProblem(failure.message());
    }
    m_saving = false;
    setState(State::Ready);
    updateEdited();
}
