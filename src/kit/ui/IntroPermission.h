#pragma once

#include "kit/Permission.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

// Shows whether a permission is granted: "On" with a check mark when it is, else an "Allow"
// button that asks for it. Reads the permission again every second, so a change made
// elsewhere shows within about a second.
class IntroPermission : public QWidget {
    Q_OBJECT
public:
    explicit IntroPermission(Permission permission, QWidget *parent = nullptr);

    bool granted() const { return m_granted; }
    QLabel *onLabel() const { return m_on; }
    QPushButton *allowButton() const { return m_allow; }

private:
    void check();

    Permission m_permission;
    bool m_granted = false;
    QLabel *m_on = nullptr;
    QPushButton *m_allow = nullptr;
    QTimer *m_check = nullptr;
};
