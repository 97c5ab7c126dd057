#pragma once

#include "settings/ui/ArrowStepper.h"

#include <functional>

// A whole number with its unit ("5 seconds") and two buttons, or the Up and Down keys, that
// step it within a range. A value outside the range (a setting edited by hand) is shown as it
// is, and a step moves it into the range. The digits are of equal width, so that the text does
// not shift as the value changes.
class Stepper : public ArrowStepper {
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
    void stepBy(int direction) override;

Q_SIGNALS:
    // The user stepped to `value`.
    void stepped(qint64 value);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void chooseFont();

    qint64 m_minimum;
    qint64 m_maximum;
    qint64 m_step;
    qint64 m_value;
    Text m_text;
};
