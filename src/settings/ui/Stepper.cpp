/*
 * Keeps a number and steps it towards either end of a range, showing it through a text function
 * given by the caller. Both setValue() and stepBy() end in refresh(), which redraws the text and
 * tells the base which directions are still open. Only stepBy() emits stepped(). The font and the
 * label's minimum width are worked out at the start and again whenever the widget's font changes.
 */
#include "settings/ui/Stepper.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>

namespace {

bool digitsOfEqualWidth(const QFont &font)
{
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (!qFuzzyCompare(metrics.horizontalAdvance(QLatin1Char(digit)), zero))
            return false;
    }
    return true;
}

} // namespace

// A maximum below the minimum is raised to it, and a step below 1 becomes 1. The text function
// must be callable, as it is already used in here.
Stepper::Stepper(qint64 minimum, qint64 maximum, qint64 step, Text text, QWidget *parent)
    : ArrowStepper(parent), m_minimum(minimum), m_maximum(qMax(minimum, maximum)),
      m_step(qMax<qint64>(step, 1)), m_value(minimum), m_text(std::move(text))
{
    chooseFont();
    refresh();
}

void Stepper::setValue(qint64 value)
{
    m_value = value;
    refresh();
}

// Only the sign of the direction counts, and a step that would pass an end lands on it. With a
// range of 1 to 10 and a step of 4, going up gives 1, 5, 9, 10 and going down gives 10, 6, 2, 1.
// From 0, up gives 1, while down changes nothing and emits nothing.
void Stepper::stepBy(int direction)
{
    qint64 next = m_value;
    if (direction > 0 && m_value < m_maximum)
        next = m_value < m_minimum            ? m_minimum
               : m_value > m_maximum - m_step ? m_maximum
                                              : m_value + m_step;
    else if (direction < 0 && m_value > m_minimum)
        next = m_value > m_maximum            ? m_maximum
               : m_value < m_minimum + m_step ? m_minimum
                                              : m_value - m_step;
    if (next == m_value)
        return;
    // Set before the signal, so that a slot calling value() gets the new number.
    m_value = next;
    refresh();
    Q_EMIT stepped(m_value);
}

void Stepper::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        chooseFont();
}

void Stepper::refresh()
{
    showValue(m_text(m_value), m_value<m_maximum, m_value> m_minimum);
}

void Stepper::chooseFont()
{
    // Most interface fonts have digits of one width; where this one does not, the system's
    // fixed-width font at the same size does.
    QFont shown = font();
    if (!digitsOfEqualWidth(shown)) {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fixed.setPointSizeF(shown.pointSizeF());
        shown = fixed;
    }
    label()->setFont(shown);
    // As wide as the widest text of the range, so that the buttons stay where they are.
    const QFontMetrics metrics(shown);
    label()->setMinimumWidth(qMax(metrics.horizontalAdvance(m_text(m_minimum)),
                                  metrics.horizontalAdvance(m_text(m_maximum))));
}
