#pragma once

#include "kit/ui/FindBar.h"

#include <QPointer>

class TerminalView;

// A terminal's find bar: a match is selected in the terminal and scrolled into view.
class TerminalFindBar : public FindBar {
    Q_OBJECT
public:
    using FindBar::FindBar;

    // The terminal searched; the bar does not own it.
    void setTerminal(TerminalView *view);

protected:
    QWidget *searched() const override;
    bool search(const QString &text, bool forward) override;

private:
    QPointer<TerminalView> m_view;
};
