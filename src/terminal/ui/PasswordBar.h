#pragma once

#include "model/Host.h"

#include <QWidget>

class QPushButton;

// The bar a pane shows while its program asks for a password: "Password requested", then the
// offered passwords (one default button, or a "Choose Password" menu when there are several),
// "Paste Password…" and "Not Now". It only says what was chosen; the pane decides when it
// shows and the window does the fill-in. It never takes the focus from the terminal by
// itself, so a server that prints prompts over and over cannot steal the typing.
class PasswordBar : public QWidget {
    Q_OBJECT
public:
    explicit PasswordBar(const QList<Host::Password> &passwords, QWidget *parent = nullptr);

Q_SIGNALS:
    // A password was chosen: its cleaned reference text.
    void passwordChosen(const QString &reference);
    void autofillRequested();
    void notNow();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPushButton *button(const QString &title, const QString &name);

    QWidget *m_capsule;
};
