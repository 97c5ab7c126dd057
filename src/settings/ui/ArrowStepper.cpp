/*
 * Lays out the value's text with two arrow buttons beside it and turns their clicks, and the plain
 * Up and Down keys, into calls of the virtual stepBy(). The value itself is not kept here: a
 * subclass works out the new one in stepBy() and hands its text back through showValue().
 */
#include "settings/ui/ArrowStepper.h"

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
    // The stepper takes the keys itself.
    button->setFocusPolicy(Qt::NoFocus);
    // A button held down repeats clicked(), so the value runs on until showValue() disables the
    // button.
    button->setAutoRepeat(true);
    button->setAutoRaise(true);
    button->setFixedSize(18, 11);
    return button;
}

} // namespace

ArrowStepper::ArrowStepper(QWidget *parent) : QWidget(parent)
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
}

void ArrowStepper::keyPressEvent(QKeyEvent *event)
{
    // Unlike the buttons, the keys are not held back at the ends of the range, so a subclass's
    // stepBy() must cope with a step that moves nothing. Other keys go to QWidget, which leaves
    // them to the parent.
    if (event->key() == Qt::Key_Up && event->modifiers() == Qt::NoModifier)
        stepBy(1);
    else if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier)
        stepBy(-1);
    else
        QWidget::keyPressEvent(event);
}

// The constructor shows no text, so a subclass calls this once at the start and again after each
// change.
void ArrowStepper::showValue(const QString &text, bool canStepUp, bool canStepDown)
{
    m_label->setText(text);
    m_up->setEnabled(canStepUp);
    m_down->setEnabled(canStepDown);
}
