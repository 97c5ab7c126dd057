/*
 * Shows a label that is transparent at first and fades in after a wait. The constructor prepares
 * the opacity effect and a single-shot timer, the first show event starts the timer, and its
 * timeout runs the fade. Hiding the label does not stop the wait.
 */
#include "files/ui/SlowLoginHint.h"

#include "kit/ui/ScaledFont.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QTimer>

namespace {
constexpr int FadeMilliseconds = 350;
} // namespace

SlowLoginHint::SlowLoginHint(QWidget *parent, std::chrono::milliseconds delay)
    : QLabel(parent), m_opacity(new QGraphicsOpacityEffect), m_wait(new QTimer(this))
{
    setObjectName(QStringLiteral("slowLoginHint"));
    setText(tr("Still logging in. Is 1Password, or another window, asking for permission?"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setFont(calloutFont(font()));
    setForegroundRole(QPalette::PlaceholderText);
    // Transparent rather than hidden: the wait starts from showEvent(), which a hidden label would
    // not get.
    m_opacity->setOpacity(0);
    // The widget owns the effect from here on.
    setGraphicsEffect(m_opacity);
    m_wait->setSingleShot(true);
    m_wait->setInterval(delay);
    connect(m_wait, &QTimer::timeout, this, &SlowLoginHint::reveal);
}

qreal SlowLoginHint::opacity() const
{
    const auto *effect = qobject_cast<const QGraphicsOpacityEffect *>(graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

void SlowLoginHint::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    // The wait starts once, when the hint first appears, and is not restarted by a later show.
    if (!m_shown && !m_wait->isActive())
        m_wait->start();
}

void SlowLoginHint::reveal()
{
    // Set before the fade starts, so shown() is already true while opacity() is still near 0, and
    // a later show event can't start the timer again.
    m_shown = true;
    auto *fade = new QPropertyAnimation(m_opacity, "opacity", this);
    fade->setDuration(FadeMilliseconds);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
