/*
 * Draws a checkable icon button by hand: paintEvent() lays the capsule, the icon and the focus
 * ring over one another, centred on the button, without the base class's painting, so the style's
 * hover and pressed looks do not appear. capsule() and sizeHint() both grow from the icon size and
 * the same padding, so a change to either moves the shape and the button together.
 */
#include "terminal/ui/ViewModeButton.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// The capsule's fill: the text colour, faintly.
constexpr qreal ModeFillAlpha = 0.1;
// Room between the capsule and the button's edges.
constexpr int ModeMargin = 1;
} // namespace

ViewModeButton::ViewModeButton(ViewMode mode, const QString &title, const QIcon &icon,
                               const QSize &iconSize, QWidget *parent)
    : QToolButton(parent), m_mode(mode)
{
    setCheckable(true);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setFocusPolicy(Qt::TabFocus);
    setText(title);
    setToolTip(title);
    setAccessibleName(title);
    setIcon(icon);
    setIconSize(iconSize);
}

QRectF ViewModeButton::capsule() const
{
    const QSizeF icon = iconSize();
    const QPointF centre = QRectF(rect()).center();
    const QSizeF size(icon.width() + 2 * CapsuleX, icon.height() + 2 * CapsuleY);
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(),
                  size.height());
}

// A 20 by 16 icon gives 20 + 2 * (7 + 1) = 36 by 16 + 2 * (4 + 1) = 26, one pixel more on each
// side than its 34 by 24 capsule.
QSize ViewModeButton::sizeHint() const
{
    return iconSize() + QSize(2 * (CapsuleX + ModeMargin), 2 * (CapsuleY + ModeMargin));
}

void ViewModeButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isChecked()) {
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(ModeFillAlpha);
        const QRectF shape = capsule();
        QPainterPath path;
        path.addRoundedRect(shape, shape.height() / 2, shape.height() / 2);
        painter.fillPath(path, fill);
    }
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const QSize size = iconSize();
    const QRect place(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    icon().paint(&painter, place, Qt::AlignCenter, mode);
    if (hasFocus()) {
        QPen pen(palette().color(QPalette::Highlight));
        pen.setWidthF(1.5);
        painter.setPen(pen);
        // Half the pen's width of 1.5, so the ring's outer edge meets the capsule's outline
        // instead of spilling over it.
        const QRectF shape = capsule().adjusted(0.75, 0.75, -0.75, -0.75);
        painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
    }
}
