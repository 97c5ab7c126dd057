/*
 * Shows the drawer's state as a checkable tool button with a count on it. A click just asks the
 * state to toggle; its signals then bring the check mark, icon and badge up to date, and the
 * constructor calls both updates once for the start. The badge is in no layout, so it is placed by
 * hand after each new text and each resize.
 */
#include "transfers/ui/TransfersButton.h"

#include "kit/ui/Symbols.h"
#include "transfers/TransfersDrawerState.h"

#include <QFontDatabase>
#include <QLabel>

TransfersButton::TransfersButton(TransfersDrawerState &state, QWidget *parent)
    : QToolButton(parent), m_state(state)
{
    setObjectName(QStringLiteral("transfersButton"));
    setText(tr("Transfers"));
    setToolTip(tr("Transfers"));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setAutoRaise(true);
    setCheckable(true);

    m_badge = new QLabel(this);
    m_badge->setObjectName(QStringLiteral("transfersBadge"));
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->setAlignment(Qt::AlignCenter);
    // White digits of one width on an accent capsule.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSize(8);
    digits.setBold(true);
    m_badge->setFont(digits);
    m_badge->setContentsMargins(3, 0, 3, 0);
    // The radius is half the height in whole pixels: a height of 15 gives 7.
    const int height = QFontMetrics(digits).height() + 1;
    m_badge->setStyleSheet(
        QStringLiteral("color: white; background: palette(highlight); border-radius: %1px;")
            .arg(height / 2));

    connect(this, &QToolButton::clicked, &state, &TransfersDrawerState::toggle);
    connect(&state, &TransfersDrawerState::openChanged, this, &TransfersButton::showState);
    connect(&state, &TransfersDrawerState::countsChanged, this, &TransfersButton::showBadge);
    showState();
    showBadge();
}

void TransfersButton::showState()
{
    const bool open = m_state.isOpen();
    // The click has already flipped the check mark by itself, so it is set again from the state.
    // setChecked() emits no clicked(), so this can't toggle the drawer again.
    setChecked(open);
    setIcon(Symbols::icon(open ? QStringLiteral("arrow.up.arrow.down.circle.fill")
                               : QStringLiteral("arrow.up.arrow.down.circle")));
}

void TransfersButton::showBadge()
{
    const QString text = TransfersDrawerState::badgeText(m_state.badge());
    m_badge->setText(text);
    m_badge->setVisible(!text.isEmpty());
    placeBadge();
}

void TransfersButton::placeBadge()
{
    // Never narrower than high: a hint of 9 by 14 becomes 14 by 14, which keeps a single digit
    // round.
    const QSize size = m_badge->sizeHint().expandedTo(QSize(m_badge->sizeHint().height(), 0));
    m_badge->resize(size);
    // On the top right corner, partly past it.
    m_badge->move(std::max(0, width() - size.width()), 0);
    m_badge->raise();
}

void TransfersButton::resizeEvent(QResizeEvent *event)
{
    QToolButton::resizeEvent(event);
    placeBadge();
}
