#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;

// A whole number with its unit ("5 seconds") and two buttons, or the Up and Down keys, that
// step it within a range. A value outside the range (a setting edited by hand) is shown as it
// is, and a step moves it into the range. The digits are of equal width, so that the text does
// not shift as the value changes.
class Stepper : public QWidget {
    Q_OBJECT
public:
    // The value with its unit, translated.
    using Text = std::function<QString(qint64 value)>;

    Stepper(qint64 minimum, qint64 maximum, qint64 step, Text text, QWidget *parent = nullptr);

    qint64 value() const { return m_value; }
    // Shows a value, in the range or not, without stepped().
    void setValue(qint64 value);
    qint64 minimum() const { return m_minimum; }
    qint64 maximum() const { return m_maximum; }

    // A step by -1 or +1 times the step, as the buttons make it.
    void stepBy(int direction);

    QLabel *label() const { return m_label; }
    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }

Q_SIGNALS:
    // The user stepped to `value`.
    void stepped(qint64 value);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void chooseFont();

    qint64 m_minimum;
    qint64 m_maximum;
    qint64 m_step;
    qint64 m_value;
    Text m_text;
    QLabel *m_label;
    QToolButton *m_up;
    QToolButton *m_down;
};
