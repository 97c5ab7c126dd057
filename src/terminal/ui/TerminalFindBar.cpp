/*
 * Passes the bar's searches on to the find method of the terminal that setTerminal named last.
 */
#include "terminal/ui/TerminalFindBar.h"

#include "terminal/ui/TerminalView.h"

void TerminalFindBar::setTerminal(TerminalView *view)
{
    m_view = view;
}

QWidget *TerminalFindBar::searched() const
{
    return m_view;
}

bool TerminalFindBar::search(const QString &text, bool forward)
{
    return m_view->find(text, forward);
}
