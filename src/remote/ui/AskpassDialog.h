#pragma once

#include "remote/Askpass.h"

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// The dialog of the askpass mode: ssh's question, a password field unless a host key is to be
// trusted, Cancel and OK (or Connect). It stays on top, has no close, minimise or maximise
// button, and a close from the window manager counts as Cancel.
class AskpassDialog : public QDialog {
    Q_OBJECT
public:
    explicit AskpassDialog(const Askpass::Question &question, QWidget *parent = nullptr);

    // The answer once accepted: the typed text, or "yes" for a host key. None otherwise.
    std::optional<QString> answer() const { return m_answer; }

    // The whole mode's dialog: makes the application object, shows the question centred under
    // the pointer, activated, and returns the answer (none for Cancel).
    static std::optional<QString> ask(int &argc, char **argv, const Askpass::Question &question);

    QLabel *promptLabel() const { return m_prompt; }
    // None for a host key question.
    QLineEdit *passwordField() const { return m_password; }
    QPushButton *defaultButton() const { return m_default; }
    QPushButton *cancelButton() const { return m_cancel; }

    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_hostKey = false;
    std::optional<QString> m_answer;
    QLabel *m_prompt = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_default = nullptr;
    QPushButton *m_cancel = nullptr;
};
