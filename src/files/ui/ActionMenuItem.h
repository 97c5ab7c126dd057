#pragma once

#include <QAction>
#include <functional>

// A menu entry that runs the action it was made with when chosen. It owns the action, so a
// menu built on the spot needs no receiver object to outlive it.
class ActionMenuItem : public QAction {
    Q_OBJECT
public:
    ActionMenuItem(const QString &title, std::function<void()> run, QObject *parent = nullptr);

    // Runs the action, as choosing the entry does.
    void fire();

private:
    std::function<void()> m_run;
};
