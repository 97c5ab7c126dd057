#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The sheet that asks for a secret to use at once (the Bitwarden master password, a pasted
// password): a title, a message, a password field and "Cancel" / "Fill In". "Fill In" and
// Return do nothing while the field is empty; Escape cancels. The entered text is handed on
// only through submitted(), and the field is cleared as it goes.
class SecretPrompt : public QDialog {
    Q_OBJECT
public:
    static constexpr int Width = 380;

    SecretPrompt(const QString &title, const QString &message, QWidget *parent = nullptr);

    // Hands the entered text on and closes the sheet; nothing while the field is empty.
    void submit();

Q_SIGNALS:
    void submitted(QString text);

private:
    QLineEdit *m_text;
    QPushButton *m_fillIn;
};
