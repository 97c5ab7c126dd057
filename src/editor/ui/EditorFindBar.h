#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// The editor's find bar, as a terminal pane's: a field, Previous and Next. Return finds the
// next match, Shift+Return the previous one, Escape closes the bar and gives the keyboard back
// to the text. A search that reaches the end goes on from the other end; no match is a beep.
// Hidden until opened.
class EditorFindBar : public QWidget {
    Q_OBJECT
public:
    explicit EditorFindBar(QPlainTextEdit *text, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *previousButton() const { return m_previous; }

    // Shows the bar with the keyboard in the field and its text selected.
    void open();
    // Selects the next (or previous) match of the field's text; false when there is none.
    bool find(bool forward);
    // Hides the bar; the text gets the keyboard back.
    void dismiss();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointer<QPlainTextEdit> m_text;
    QLineEdit *m_field;
    QToolButton *m_previous;
    QToolButton *m_next;
};
