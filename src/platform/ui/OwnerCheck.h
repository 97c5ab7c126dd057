#pragma once

#include "platform/AwaitGuard.h"

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace QCoro {
template <typename T> class Task;
}

// The owner confirmation before a stored password is used: a dialog that asks for the login
// password of the user the application runs as and checks it through PAM, as a screen locker
// does. A wrong password is said in the dialog, which stays for another try; the dialog ends
// only with a confirmation or a cancellation.
class OwnerCheck : public QDialog {
    Q_OBJECT
public:
    // Who ended the dialog without a confirmation. Both are silent: the user knows.
    enum class Code {
        UserCancel,   // Cancel, Escape or the window's close button
        SystemCancel, // the dialog went away with its parent window
    };

    // A cancellation: views ignore it like any other.
    class Failure : public Cancelled {
    public:
        explicit Failure(Code code);
        Code code() const { return m_code; }

    private:
        Code m_code;
    };

    // Shows a new dialog (window-modal over `parent`, if any) saying that the application is
    // trying to do `reason`, and completes once `user` (the user the application runs as,
    // when empty) has given the right password. Throws Failure when it is cancelled.
    static QCoro::Task<void> confirm(QString reason, QWidget *parent = nullptr, QString user = {});

    OwnerCheck(const QString &reason, const QString &user, QWidget *parent = nullptr);

private:
    QCoro::Task<void> verify();
    void setChecking(bool checking);

    QString m_user;
    QLineEdit *m_password;
    QLabel *m_error;
    QDialogButtonBox *m_buttons;
    // Last: goes first.
    AwaitGuard m_guard;
};
