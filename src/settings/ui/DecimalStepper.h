#pragma once

#include "settings/ui/ArrowStepper.h"

#include <functional>

// A number that need not be whole ("13 pt", "1.2") with two buttons, or the Up and Down keys,
// that step it. How a step moves the value, and where it stops, is the caller's: the
// Appearance pane's sizes keep their fractions and round to tenths.
class DecimalStepper : public ArrowStepper {
    Q_OBJECT
public:
    // The value as shown, translated.
    using Text = std::function<QString(double value)>;
    // The value one step up (+1) or down (-1); the same value at an end of the range.
    using Step = std::function<double(double value, int direction)>;

    DecimalStepper(Text text, Step step, QWidget *parent = nullptr);

    double value() const { return m_value; }
    // Shows a value without stepped().
    void setValue(double value);
    void stepBy(int direction) override;

Q_SIGNALS:
    void stepped(double value);

private:
    void refresh();

    Text m_text;
    Step m_step;
    double m_value = 0;
};
