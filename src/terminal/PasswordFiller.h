#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Defaults;
class HostStore;
class TerminalRef;
class TerminalSession;

namespace QCoro {
template <typename T> class Task;
}

// Types stored passwords at the password prompts of a terminal window's panes: reads the
// chosen reference (after the owner confirms, for keyring and Bitwarden references), checks
// that the prompt still stands and sends the secret to that pane's program alone, as typed
// input (never as a paste, never along to other panes). One fill-in runs at a time; while
// one runs, and for a second after the secret went out, new requests are ignored.
//
// What to show is state here: `error` for the "Password" alert, `prompt` for the sheet that
// asks for the Bitwarden master password or for a pasted password. The owner's confirmation
// (a dialog) and the typing (through the view that shows a pane) are handed in by the
// widgets that compose it. Secrets are kept only while they are typed and overwritten
// afterwards; nothing here logs them. Main thread.
class PasswordFiller : public QObject {
    Q_OBJECT
public:
    // The sheet the window shows: the Bitwarden master password, then fill in `reference`;
    // or a pasted password.
    struct Prompt {
        enum class Kind { Bitwarden, Autofill };
        Kind kind;
        QString reference; // Bitwarden: the reference to fill in once unlocked
        // One sheet per identity: the reference, or "autofill".
        QString identity() const;
        bool operator==(const Prompt &) const = default;
    };
    using Target = std::shared_ptr<TerminalRef>;
    // Asks the person at the computer to confirm that they own it; throws a Cancelled when
    // they or the system call it off (nothing is said then), another Failure when it fails.
    using ConfirmOwner = std::function<QCoro::Task<void>()>;
    // Typed input to a session's program.
    using Keyboard = std::function<void(const QString &text)>;
    // The keyboard of whatever shows a session, so that a fill-in acts as typing there does;
    // none when nothing shows it (such a pane takes no fill-in).
    using KeyboardOf = std::function<Keyboard(TerminalSession &session)>;

    // "No password prompt found. …"
    static QString noPrompt();

    PasswordFiller(HostStore &store, const Defaults &settings, ConfirmOwner confirmOwner,
                   KeyboardOf keyboardOf, QObject *parent = nullptr);
    ~PasswordFiller() override;

    // The focused pane's handle: the target when none is given.
    void setFocused(std::function<Target()> focused);

    bool busy() const { return m_busy; }
    std::optional<QString> error() const { return m_error; }
    std::optional<Prompt> prompt() const { return m_prompt; }
    // The pane the Bitwarden sheet fills in after unlocking (none once that pane went).
    Target bitwardenTarget() const { return m_bitwardenTarget.lock(); }
    // The alert was closed.
    void clearError();
    // The sheet was closed (cancelled or submitted).
    void clearPrompt();

    // Fills the reference in at the target's prompt (the focused pane's when none). Unless
    // `verified`, keyring and Bitwarden references ask the owner first. A Bitwarden reference
    // without a session opens the unlock sheet instead.
    void typePassword(const QString &reference, bool verified, Target target = {});
    // Types text at the target's prompt if it still stands, with Return when "passwordEnter"
    // is on, then waits the pause before it completes. The text is the caller's to wipe.
    QCoro::Task<void> type(QString text, Target target = {});
    // Opens the sheet for a pasted password when the focused pane shows a prompt.
    void autofill();
    // The sheet for `prompt` was submitted with `text`: unlocks Bitwarden and fills the
    // prompt's reference in at the pane the sheet was opened for (the focused one once that
    // went), or types the pasted password at the focused pane's prompt.
    void submit(const Prompt &prompt, QString text);
    // The pasted password's sheet was submitted: types it at the focused pane's prompt.
    void fillIn(QString text);
    // Unlocks Bitwarden with the master password, keeps the session and fills the reference
    // in at the target without asking the owner again (the master password stands for it).
    void unlockBitwarden(QString masterPassword, const QString &reference, Target target = {});

    // How long a fill-in keeps others out after its secret went out (1 s).
    void setPause(std::chrono::milliseconds pause) { m_pause = pause; }

Q_SIGNALS:
    void busyChanged(bool busy);
    void errorChanged();
    void promptChanged();

private:
    Target targetOr(const Target &target) const;
    // The keyboard of the target when its program still runs and its cursor stands on a
    // password prompt (on the alternate screen too: an explicit fill-in may go to a
    // full-screen program); none otherwise.
    Keyboard promptKeyboard(const Target &target) const;
    void setBusy(bool busy);
    void setError(const QString &error);
    void setPrompt(const std::optional<Prompt> &prompt);
    QCoro::Task<void> fill(QString reference, bool verified, std::optional<QString> session,
                           std::weak_ptr<TerminalRef> target);
    // Types at the target's prompt if it still stands, then waits the pause.
    QCoro::Task<void> typeInto(QString text, std::weak_ptr<TerminalRef> target);
    QCoro::Task<void> typeText(QString text, std::weak_ptr<TerminalRef> target);
    QCoro::Task<void> unlock(QString masterPassword, QString reference,
                             std::weak_ptr<TerminalRef> target);

    HostStore &m_store;
    const Defaults &m_settings;
    ConfirmOwner m_confirmOwner;
    KeyboardOf m_keyboardOf;
    std::function<Target()> m_focused;
    std::chrono::milliseconds m_pause{1000};
    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<Prompt> m_prompt;
    std::weak_ptr<TerminalRef> m_bitwardenTarget;
};
