#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>

class PasswordFiller;
class QMessageBox;
class QWidget;
class SecretPrompt;

// Shows a PasswordFiller's state over its window: its error as the "Password" alert (closing
// it clears the error) and its prompt as a SecretPrompt sheet, one per prompt (closing it
// clears the prompt; submitting unlocks Bitwarden, or types the pasted password).
class PasswordFillView : public QObject {
    Q_OBJECT
public:
    PasswordFillView(PasswordFiller *fill, QWidget *window);
    ~PasswordFillView() override;

    QMessageBox *alert() const { return m_alert; }
    SecretPrompt *sheet() const { return m_sheet; }

private:
    void showError();
    void showPrompt();

    PasswordFiller *m_fill;
    QPointer<QWidget> m_window;
    QPointer<QMessageBox> m_alert;
    QPointer<SecretPrompt> m_sheet;
};
