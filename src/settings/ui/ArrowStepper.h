#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

// What the settings' steppers share: the value's text, two small arrow buttons beside it and
// the Up and Down keys, all of which step the value. How a step moves the value, and how it is
// shown, is the subclass's.
class ArrowStepper : public QWidget {
    Q_OBJECT
public:
    // A step by -1 or +1, as the buttons and keys make it.
    virtual void stepBy(int direction) = 0;

    QLabel *label() const { return m_label; }
    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }

protected:
    explicit ArrowStepper(QWidget *parent);

    void keyPressEvent(QKeyEvent *event) override;
    // Shows the value's text; a button is enabled only where a step moves the value.
    void showValue(const QString &text, bool canStepUp, bool canStepDown);

private:
    QLabel *m_label;
    QToolButton *m_up;
    QToolButton *m_down;
};
