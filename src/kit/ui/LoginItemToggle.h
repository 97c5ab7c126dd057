#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

// The settings row that starts the application at login. It shows what the system made of
// a change, not the change asked for, and reads the state again whenever one of the
// application's windows becomes active, so a change made elsewhere shows on return.
class LoginItemToggle : public QWidget {
    Q_OBJECT
public:
    explicit LoginItemToggle(QWidget *parent = nullptr);

    QCheckBox *toggle() const { return m_toggle; }
    QLabel *approvalLine() const { return m_approval; }

    // Reads the login item's state into the row.
    void refresh();

private:
    QCheckBox *m_toggle = nullptr;
    QLabel *m_approval = nullptr;
};
