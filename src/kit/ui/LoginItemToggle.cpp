/*
 * Shows the login item's state as a switch, with a line below it while approval is pending. A
 * click passes the wish to LoginItem and then calls refresh, which reads back the actual state, so
 * a refused change flips the switch back.
 */
#include "kit/ui/LoginItemToggle.h"

#include "kit/LoginItem.h"
#include "kit/ui/SwitchStyle.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWindow>

LoginItemToggle::LoginItemToggle(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    m_toggle = new QCheckBox(tr("Open at login"), this);
    layout->addWidget(m_toggle);
    m_approval = new QLabel(
        tr("Waiting for your approval in system settings, under General, Login Items."), this);
    m_approval->setWordWrap(true);
    m_approval->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_approval);
    SwitchStyle::applyWithin(this);

    connect(m_toggle, &QCheckBox::toggled, this, [this](bool on) {
        LoginItem::set(on);
        refresh();
    });
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
        // A null window means that the focus left the application, so there is nothing to update
        // yet.
        if (window)
            refresh();
    });
    refresh();
}

void LoginItemToggle::refresh()
{
    // Without the blocker, setChecked would emit toggled, and its handler would set the login item
    // and call refresh again.
    const QSignalBlocker quiet(m_toggle);
    m_toggle->setChecked(LoginItem::isOn());
    m_approval->setVisible(LoginItem::waitsForApproval());
}
