#include "settings/ui/DecimalStepper.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *arrowButton(Qt::ArrowType arrow, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAccessibleName(name);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRepeat(true);
    button->setAutoRaise(true);
    button->setFixedSize(18, 11);
    return button;
}

} // namespace

DecimalStepper::DecimalStepper(Text text, Step step, QWidget *parent)
    : QWidget(parent), m_text(std::move(text)), m_step(std::move(step))
{
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Digits of one width, so that the text does not shift as the value changes.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSizeF(font().pointSizeF());
    m_label->setFont(digits);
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
    if (next == m_value)
        return;
    m_value = next;
    refresh();
    Q_EMIT stepped(m_value);
}

void DecimalStepper::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up && event->modifiers() == Qt::NoModifier)
        stepBy(1);
    else if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier)
        stepBy(-1);
    else
        QWidget::keyPressEvent(event);
}

void DecimalStepper::refresh()
{
    m_label->setText(m_text(m_value));
    m_up->setEnabled(m_step(m_value, 1) != m_value);
    m_down->setEnabled(m_step(m_value, -1) != m_value);
}
