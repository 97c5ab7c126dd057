#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QToolButton;
class TerminalView;

// A terminal's find bar: a field, Previous and Next. Return finds the next match, Shift+Return
// the previous one, Escape closes the bar and gives the keyboard back to the terminal. A
// match is selected in the terminal and scrolled into view; none is a beep. Hidden until
// opened.
class TerminalFindBar : public QWidget {
    Q_OBJECT
public:
    explicit TerminalFindBar(QWidget *parent = nullptr);

    // The terminal searched; the bar does not own it.
    void setTerminal(TerminalView *view);
    QLineEdit *field() const { return m_field; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *previousButton() const { return m_previous; }
    QString text() const;

    // Shows the bar with the keyboard in the field and its text selected.
    void open();
    // Selects the next (or previous) match of the field's text; false when there is none.
    bool find(bool forward);
    // Hides the bar; the terminal gets the keyboard back.
    void dismiss();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointer<TerminalView> m_view;
    QLineEdit *m_field;
    QToolButton *m_previous;
    QToolButton *m_next;
};
