/*
 * Types a password, read by reference or entered by the user, into a terminal that stands at a
 * password prompt. typePassword and autofill look for that prompt first, then start the work or
 * ask the user for input; submit passes the input on, and a Bitwarden unlock leads back to
 * typePassword. The paths meet in typeInto, which checks the prompt again right before typing.
 * While a fill or unlock marks the object busy, typePassword and autofill do nothing. Those
 * coroutines hold the terminal weakly and watch this object through a QPointer, since either may
 * go during a wait.
 */
#include "terminal/PasswordFiller.h"

#include "model/HostStore.h"
#include "model/Secrets.h"
#include "platform/Cancellation.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"
#include "platform/Secure.h"
#include "terminal/PasswordPrompt.h"
#include "terminal/TerminalRef.h"
#include "terminal/TerminalSession.h"
#include "terminal/TerminalSettings.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QPointer>

namespace {

const QString KeychainPrefix = QStringLiteral("keychain://");
const QString BitwardenPrefix = QStringLiteral("bw://");

} // namespace

// Bitwarden prompts differ by reference, while all autofill prompts count as the same one.
QString PasswordFiller::Prompt::identity() const
{
    return kind == Kind::Bitwarden ? reference : QStringLiteral("autofill");
}

QString PasswordFiller::noPrompt()
{
    return tr("No password prompt found. First type, for example, su - and wait for Password:.");
}

PasswordFiller::PasswordFiller(HostStore &store, const Defaults &settings,
                               ConfirmOwner confirmOwner, KeyboardOf keyboardOf, QObject *parent)
    : QObject(parent), m_store(store), m_settings(settings),
      m_confirmOwner(std::move(confirmOwner)), m_keyboardOf(std::move(keyboardOf))
{
}

PasswordFiller::~PasswordFiller() = default;

void PasswordFiller::setFocused(std::function<Target()> focused)
{
    m_focused = std::move(focused);
}

// The result can still be empty, when no focus callback is set or it finds no terminal;
// promptKeyboard then gives no keyboard.
PasswordFiller::Target PasswordFiller::targetOr(const Target &target) const
{
    if (target)
        return target;
    return m_focused ? m_focused() : Target();
}

// An empty keyboard means that nothing may be typed now: no target, no running session, or no
// password prompt at the cursor. Callers test the result for this before they go on.
PasswordFiller::Keyboard PasswordFiller::promptKeyboard(const Target &target) const
{
    if (!target)
        return {};
    TerminalSession *session = target->session();
    if (!session || !session->isRunning())
        return {};
    Keyboard keyboard = m_keyboardOf(*session);
    if (!keyboard || !PasswordPrompt::isAtPasswordPrompt(session->emulator().get(), true))
        return {};
    return keyboard;
}

void PasswordFiller::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged(busy);
}

void PasswordFiller::setError(const QString &error)
{
    m_error = error;
    Q_EMIT errorChanged();
}

void PasswordFiller::clearError()
{
    if (!m_error)
        return;
    m_error.reset();
    Q_EMIT errorChanged();
}

void PasswordFiller::setPrompt(const std::optional<Prompt> &prompt)
{
    if (m_prompt == prompt)
        return;
    m_prompt = prompt;
    Q_EMIT promptChanged();
}

void PasswordFiller::clearPrompt()
{
    setPrompt(std::nullopt);
}

void PasswordFiller::typePassword(const QString &reference, bool verified, Target target)
{
    QM_ASSERT_MAIN_THREAD();
    target = targetOr(target);
    if (m_busy)
        return;
    // Checked before anything else is asked, so the user does not confirm or enter a master
    // password with no prompt to fill.
    if (!promptKeyboard(target)) {
        setError(noPrompt());
        return;
    }
    if (reference.startsWith(BitwardenPrefix) && !m_store.bitwardenSession) {
        // Stored before the prompt is announced, so the terminal is known by the time a listener
        // reacts to promptChanged.
        m_bitwardenTarget = target;
        setPrompt(Prompt{Prompt::Kind::Bitwarden, reference});
        return;
    }
    setBusy(true);
    // The task is not awaited: a QCoro task starts at once and runs on by itself, and fill clears
    // the busy state at its end.
    fill(reference, verified, m_store.bitwardenSession, target);
}

// The parameters are values because the coroutine outlives the call that started it; references
// could dangle after the first wait.
QCoro::Task<void> PasswordFiller::fill(QString reference, bool verified,
                                       std::optional<QString> session,
                                       std::weak_ptr<TerminalRef> target)
{
    const QPointer<PasswordFiller> self(this);
    const bool bitwarden = reference.startsWith(BitwardenPrefix);
    QString secret;
    bool read = false;
    std::optional<QString> failure;
    try {
        // op references are approved by 1Password itself.
        if (!verified && (bitwarden || reference.startsWith(KeychainPrefix))) {
            // Held here: the confirmation may outlast this object.
            const ConfirmOwner confirm = m_confirmOwner;
            co_await confirm();
        }
        // The object may have gone during the confirmation; then the secret is not read at all.
        if (self) {
            secret = co_await Secrets::read(reference, session);
            read = true;
        }
    } catch (const Cancelled &) {
        // Cancelled by the user, or the dialog went with its window: nothing to say.
    } catch (const ::Failure &error) {
        failure = error.message();
    }
    if (self && failure) {
        // A failure on a Bitwarden reference drops the stored session, so the next typePassword
        // asks for the master password again.
        if (bitwarden && m_store.bitwardenSession) {
            Secure::wipe(*m_store.bitwardenSession);
            m_store.bitwardenSession.reset();
        }
        setError(*failure);
    }
    if (session)
        Secure::wipe(*session);
    // After a cancellation or failure read is still false, so nothing is typed, not even the Enter
    // that typeInto may add.
    if (self && read)
        co_await typeInto(secret, target);
    Secure::wipe(secret);
    if (self)
        setBusy(false);
}

QCoro::Task<void> PasswordFiller::type(QString text, Target target)
{
    co_await typeInto(std::move(text), targetOr(target));
}

QCoro::Task<void> PasswordFiller::typeInto(QString text, std::weak_ptr<TerminalRef> target)
{
    QM_ASSERT_MAIN_THREAD();
    {
        // A pane that ended or went meanwhile has no prompt either.
        const Keyboard keyboard = promptKeyboard(target.lock());
        // Reading the secret can take a while, so the prompt seen at the start does not count
        // here.
        if (!keyboard) {
            setError(tr("The password prompt is gone."));
            co_return;
        }
        // Typed input to this pane's program alone: no paste markers, no other panes.
        keyboard(text);
        if (m_settings.get(Settings::PasswordEnter))
            keyboard(QStringLiteral("\r"));
    }
    // The keyboard is released before this wait, and nothing after it touches the object, which
    // may go meanwhile. Callers that still need the object check it themselves. The wait also
    // keeps fill and typeText busy a little longer.
    co_await QCoro::sleepFor(m_pause);
}

void PasswordFiller::autofill()
{
    QM_ASSERT_MAIN_THREAD();
    if (m_busy)
        return;
    if (promptKeyboard(targetOr({})))
        setPrompt(Prompt{Prompt::Kind::Autofill, {}});
    else
        setError(noPrompt());
}

void PasswordFiller::submit(const Prompt &prompt, QString text)
{
    if (prompt.kind == Prompt::Kind::Bitwarden)
        unlockBitwarden(std::move(text), prompt.reference, bitwardenTarget());
    else
        fillIn(std::move(text));
}

// The text goes to the terminal focused at submission, which need not be the one autofill checked;
// typeInto looks for the prompt there.
void PasswordFiller::fillIn(QString text)
{
    QM_ASSERT_MAIN_THREAD();
    setBusy(true);
    typeText(std::move(text), targetOr({}));
}

QCoro::Task<void> PasswordFiller::typeText(QString text, std::weak_ptr<TerminalRef> target)
{
    const QPointer<PasswordFiller> self(this);
    co_await typeInto(text, target);
    Secure::wipe(text);
    if (self)
        setBusy(false);
}

void PasswordFiller::unlockBitwarden(QString masterPassword, const QString &reference,
                                     Target target)
{
    QM_ASSERT_MAIN_THREAD();
    setBusy(true);
    unlock(std::move(masterPassword), reference, targetOr(target));
}

QCoro::Task<void> PasswordFiller::unlock(QString masterPassword, QString reference,
                                         std::weak_ptr<TerminalRef> target)
{
    const QPointer<PasswordFiller> self(this);
    std::optional<QString> session;
    std::optional<QString> failure;
    try {
        session = co_await Secrets::bitwardenUnlock(std::move(masterPassword));
    } catch (const ::Failure &error) {
        failure = error.message();
    }
    // Without this object there is no store to update and no state to reset.
    if (!self)
        co_return;
    // Has to come before typePassword below, which returns at once while busy.
    setBusy(false);
    if (failure) {
        // The session stays as it was and nothing is typed.
        setError(*failure);
        co_return;
    }
    // Stored first, so that typePassword finds a session and goes on to fill instead of asking for
    // the master password again.
    m_store.bitwardenSession = std::move(session);
    // The master password just given stands for the owner's confirmation. A pane that went
    // meanwhile is not replaced by whichever pane has the focus now.
    if (const Target pane = target.lock())
        typePassword(reference, true, pane);
    else
        setError(tr("The password prompt is gone."));
}
