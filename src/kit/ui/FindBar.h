#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// A find bar over some searched view: a field, Previous and Next. Return finds the next
// match, Shift+Return the previous one, Escape closes the bar and gives the keyboard back to
// the view. No match is a beep. Hidden until opened; a subclass says how its view searches.
class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *previousButton() const { return m_previous; }
    QString text() const;

    // Shows the bar with the keyboard in the field and its text selected.
    void open();
    // Selects the next (or previous) match of the field's text; false when there is none.
    bool find(bool forward);
    // Hides the bar; the searched view gets the keyboard back.
    void dismiss();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // The view searched, or none while there is none.
    virtual QWidget *searched() const = 0;
    // Selects the next (or previous) match of text in the searched view; false when none.
    virtual bool search(const QString &text, bool forward) = 0;

private:
    QLineEdit *m_field;
    QToolButton *m_previous;
    QToolButton *m_next;
};
