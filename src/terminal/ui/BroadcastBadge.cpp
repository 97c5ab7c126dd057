/*
 * A self-painted button whose text, tooltip, icon and colour all follow m_muted. A click does not
 * change that state here: the button emits its usual signal, and the badge looks different once
 * setMuted() is called. sizeHint() and paintEvent() share badgeFont() and the padding constants
 * and must change together, or the text no longer fits.
 */
#include "terminal/ui/BroadcastBadge.h"

#include "kit/ui/Symbols.h"
#include "terminal/ui/Typing.h"

#include <QPainter>

namespace {
constexpr int PadX = 10;
constexpr int PadY = 4;
constexpr int IconGap = 4;

QFont badgeFont(const QFont &base)
{
    QFont font = base;
    font.setBold(true);
    // One point smaller than the base but at least 7: 9 gives 8, 7.5 gives 7. A font set in pixels
    // reports -1 and also gets 7.
    font.setPointSizeF(std::max(7.0, base.pointSizeF() - 1));
    return font;
}
} // namespace

BroadcastBadge::BroadcastBadge(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Called although m_muted is already false, because it also fills in the text, tooltip, icon
    // and size.
    setMuted(false);
    Typing::arrowCursor(this);
}

void BroadcastBadge::setMuted(bool muted)
{
    m_muted = muted;
    setText(muted ? tr("Not typing along") : tr("Typing in all panes"));
    setToolTip(muted ? tr("Let this pane join in again") : tr("Leave this pane out"));
    setIcon(Symbols::icon(symbol(), Qt::black));
    updateGeometry();
    // The text's width differs between the states; updateGeometry() tells a layout, while this
    // resizes a badge that is in none.
    adjustSize();
    update();
}

QString BroadcastBadge::symbol() const
{
    return m_muted ? QStringLiteral("speaker.slash")
                   : QStringLiteral("dot.radiowaves.left.and.right");
}

QSize BroadcastBadge::sizeHint() const
{
    const QFontMetrics metrics(badgeFont(font()));
    const int height = metrics.height();
    // The icon is a square as high as the font. Height 16 and text 100 wide give 140 by 24.
    return {PadX * 2 + height + IconGap + metrics.horizontalAdvance(text()), PadY * 2 + height};
}

void BroadcastBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_muted ? QColor(0x9a, 0x99, 0x96) : QColor(0xff, 0x78, 0x00));
    painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);

    const QFont font = badgeFont(this->font());
    const int height = QFontMetrics(font).height();
    const QRect iconRect(PadX, (this->height() - height) / 2, height, height);
    icon().paint(&painter, iconRect);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Starts where sizeHint() left room: at 10 + 16 + 4 = 30 for a font height of 16.
    painter.drawText(rect().adjusted(PadX + height + IconGap, 0, -PadX, 0),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}
