/*
 * Keeps a fractional value and leaves its text and its steps to two functions from the caller. The
 * user's steps emit stepped(), while setValue() changes the display silently.
 */
#include "settings/ui/DecimalStepper.h"

#include <QFontDatabase>
#include <QLabel>

DecimalStepper::DecimalStepper(Text text, Step step, QWidget *parent)
    : ArrowStepper(parent), m_text(std::move(text)), m_step(std::move(step))
{
    // Digits of one width, so that the text does not shift as the value changes.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSizeF(font().pointSizeF());
    label()->setFont(digits);
    refresh();
}

void DecimalStepper::setValue(double value)
{
    m_value = value;
    refresh();
}

void DecimalStepper::stepBy(int direction)
{
    const double next = m_step(m_value, direction);
    // An unchanged value means the end of the range, so nothing is reported.
    if (next == m_value)
        return;
    m_value = next;
    refresh();
    Q_EMIT stepped(m_value);
}

void DecimalStepper::refresh()
{
    // Tries a step each way to learn which buttons to enable, so the step function must have no
    // side effects.
    showValue(m_text(m_value), m_step(m_value, 1) != m_value, m_step(m_value, -1) != m_value);
}
