#include "settings/ui/Stepper.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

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

QToolButton *arrowButton(Qt::ArrowType arrow, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAccessibleName(name);
    // The stepper takes the keys itself.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRepeat(true);
    button->setAutoRaise(true);
    button->setFixedSize(18, 11);
    return button;
}

} // namespace

Stepper::Stepper(qint64 minimum, qint64 maximum, qint64 step, Text text, QWidget *parent)
    : QWidget(parent), m_minimum(minimum), m_maximum(qMax(minimum, maximum)),
      m_step(qMax<qint64>(step, 1)), m_value(minimum), m_text(std::move(text))
{
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_label);

    auto *buttons = new QVBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    m_up = arrowButton(Qt::UpArrow, tr("Increase"), this);
    m_down = arrowButton(Qt::DownArrow, tr("Decrease"), this);
    buttons->addWidget(m_up);
    buttons->addWidget(m_down);
    layout->addLayout(buttons);
    connect(m_up, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { stepBy(-1); });

    chooseFont();
    refresh();
}

void Stepper::setValue(qint64 value)
{
    m_value = value;
    refresh();
}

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
    m_value = next;
    refresh();
    Q_EMIT stepped(m_value);
}

void Stepper::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up && event->modifiers() == Qt::NoModifier)
        stepBy(1);
    else if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier)
        stepBy(-1);
    else
        QWidget::keyPressEvent(event);
}

void Stepper::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        chooseFont();
}

void Stepper::refresh()
{
    m_label->setText(m_text(m_value));
    m_up->setEnabled(m_value < m_maximum);
    m_down->setEnabled(m_value > m_minimum);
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
    m_label->setFont(shown);
    // As wide as the widest text of the range, so that the buttons stay where they are.
    const QFontMetrics metrics(shown);
    m_label->setMinimumWidth(qMax(metrics.horizontalAdvance(m_text(m_minimum)),
                                  metrics.horizontalAdvance(m_text(m_maximum))));
}
