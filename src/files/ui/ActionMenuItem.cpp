/*
 * Connects a menu action's trigger to the callable it stores.
 */
#include "files/ui/ActionMenuItem.h"

ActionMenuItem::ActionMenuItem(const QString &title, std::function<void()> run, QObject *parent)
    : QAction(title, parent), m_run(std::move(run))
{
    connect(this, &QAction::triggered, this, &ActionMenuItem::fire);
}

void ActionMenuItem::fire()
{
    // Calling an empty std::function would throw std::bad_function_call.
    if (m_run)
        m_run();
}
