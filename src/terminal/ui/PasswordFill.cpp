#include "terminal/ui/PasswordFill.h"

#include "model/HostStore.h"
#include "model/Secrets.h"
#include "model/ui/ConfirmOwner.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"
#include "platform/Secure.h"
#include "platform/TerminalSettings.h"
#include "platform/ui/OwnerCheck.h"
#include "terminal/PasswordPrompt.h"
#include "terminal/TerminalRef.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/QuillmereTerminalView.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QPointer>

namespace {

const QString KeychainPrefix = QStringLiteral("keychain://");
const QString BitwardenPrefix = QStringLiteral("bw://");

// The view of the target when its program still runs and its cursor stands on a password
// prompt (on the alternate screen too: an explicit fill-in may go to a full-screen program).
QuillmereTerminalView *promptView(const std::shared_ptr<TerminalRef> &target)
{
    if (!target)
        return nullptr;
    TerminalSession *session = target->session();
    QuillmereTerminalView *view = QuillmereTerminalView::of(session);
    if (!view || !session->isRunning())
        return nullptr;
    if (!PasswordPrompt::isAtPasswordPrompt(view->emulator().get(), true))
        return nullptr;
    return view;
}

} // namespace

QString PasswordFill::Prompt::identity() const
{
    return kind == Kind::Bitwarden ? reference : QStringLiteral("autofill");
}

QString PasswordFill::noPrompt()
{
    return tr("No password prompt found. First type, for example, su - and wait for Password:.");
}

PasswordFill::PasswordFill(HostStore &store, const Defaults &settings, QObject *parent)
    : QObject(parent), m_store(store), m_settings(settings)
{
}

PasswordFill::~PasswordFill() = default;

void PasswordFill::setFocused(std::function<Target()> focused)
{
    m_focused = std::move(focused);
}

PasswordFill::Target PasswordFill::targetOr(const Target &target) const
{
    if (target)
        return target;
    return m_focused ? m_focused() : Target();
}

void PasswordFill::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged(busy);
}

void PasswordFill::setError(const QString &error)
{
    m_error = error;
    Q_EMIT errorChanged();
}

void PasswordFill::clearError()
{
    if (!m_error)
        return;
    m_error.reset();
    Q_EMIT errorChanged();
}

void PasswordFill::setPrompt(const std::optional<Prompt> &prompt)
{
    if (m_prompt == prompt)
        return;
    m_prompt = prompt;
    Q_EMIT promptChanged();
}

void PasswordFill::clearPrompt()
{
    setPrompt(std::nullopt);
}

void PasswordFill::typePassword(const QString &reference, bool verified, Target target)
{
    QM_ASSERT_MAIN_THREAD();
    target = targetOr(target);
    if (m_busy)
        return;
    if (!promptView(target)) {
        setError(noPrompt());
        return;
    }
    if (reference.startsWith(BitwardenPrefix) && !m_store.bitwardenSession) {
        m_bitwardenTarget = target;
        setPrompt(Prompt{Prompt::Kind::Bitwarden, reference});
        return;
    }
    setBusy(true);
    fill(reference, verified, m_store.bitwardenSession, target);
}

QCoro::Task<void> PasswordFill::fill(QString reference, bool verified,
                                     std::optional<QString> session,
                                     std::weak_ptr<TerminalRef> target)
{
    const QPointer<PasswordFill> self(this);
    const bool bitwarden = reference.startsWith(BitwardenPrefix);
    QString secret;
    bool read = false;
    std::optional<QString> failure;
    try {
        // op references are approved by 1Password itself.
        if (!verified && (bitwarden || reference.startsWith(KeychainPrefix)))
            co_await Secrets::confirmOwner();
        if (self) {
            secret = co_await Secrets::read(reference, session);
            read = true;
        }
    } catch (const OwnerCheck::Failure &) {
        // Cancelled by the user, or the dialog went with its window: nothing to say.
    } catch (const ::Failure &error) {
        failure = error.message();
    }
    if (self && failure) {
        if (bitwarden && m_store.bitwardenSession) {
            Secure::wipe(*m_store.bitwardenSession);
            m_store.bitwardenSession.reset();
        }
        setError(*failure);
    }
    if (session)
        Secure::wipe(*session);
    if (self && read)
        co_await typeInto(secret, target);
    Secure::wipe(secret);
    if (self)
        setBusy(false);
}

QCoro::Task<void> PasswordFill::type(QString text, Target target)
{
    co_await typeInto(std::move(text), targetOr(target));
}

QCoro::Task<void> PasswordFill::typeInto(QString text, std::weak_ptr<TerminalRef> target)
{
    QM_ASSERT_MAIN_THREAD();
    {
        // A pane that ended or went meanwhile has no prompt either.
        QuillmereTerminalView *view = promptView(target.lock());
        if (!view) {
            setError(tr("The password prompt is gone."));
            co_return;
        }
        // Typed input to this pane's program alone: no paste markers, no other panes.
        view->send(text);
        if (m_settings.get(Settings::PasswordEnter))
            view->send(QStringLiteral("\r"));
    }
    co_await QCoro::sleepFor(m_pause);
}

void PasswordFill::autofill()
{
    QM_ASSERT_MAIN_THREAD();
    if (m_busy)
        return;
    if (promptView(targetOr({})))
        setPrompt(Prompt{Prompt::Kind::Autofill, {}});
    else
        setError(noPrompt());
}

void PasswordFill::fillIn(QString text)
{
    QM_ASSERT_MAIN_THREAD();
    setBusy(true);
    typeText(std::move(text), targetOr({}));
}

QCoro::Task<void> PasswordFill::typeText(QString text, std::weak_ptr<TerminalRef> target)
{
    const QPointer<PasswordFill> self(this);
    co_await typeInto(text, target);
    Secure::wipe(text);
    if (self)
        setBusy(false);
}

void PasswordFill::unlockBitwarden(QString masterPassword, const QString &reference, Target target)
{
    QM_ASSERT_MAIN_THREAD();
    setBusy(true);
    unlock(std::move(masterPassword), reference, targetOr(target));
}

QCoro::Task<void> PasswordFill::unlock(QString masterPassword, QString reference,
                                       std::weak_ptr<TerminalRef> target)
{
    const QPointer<PasswordFill> self(this);
    std::optional<QString> session;
    std::optional<QString> failure;
    try {
        session = co_await Secrets::bitwardenUnlock(std::move(masterPassword));
    } catch (const ::Failure &error) {
        failure = error.message();
    }
    if (!self)
        co_return;
    setBusy(false);
    if (failure) {
        // The session stays as it was and nothing is typed.
        setError(*failure);
        co_return;
    }
    m_store.bitwardenSession = std::move(session);
    // The master password just given stands for the owner's confirmation. A pane that went
    // meanwhile is not replaced by whichever pane has the focus now.
    if (const Target pane = target.lock())
        typePassword(reference, true, pane);
    else
        setError(tr("The password prompt is gone."));
}
