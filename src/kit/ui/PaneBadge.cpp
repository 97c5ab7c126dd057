#include "kit/ui/PaneBadge.h"

#include "kit/PaneIcon.h"
#include "kit/ui/Symbols.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace PaneBadge {
namespace {

// The symbol in white, or a null image when the map has no drawing for it.
QImage whiteSymbol(const QString &name, qreal devicePixelRatio)
{
    const QIcon icon = Symbols::icon(name, Qt::white);
    if (icon.isNull())
        return {};
    return icon.pixmap(QSize(symbolSide, symbolSide), devicePixelRatio).toImage();
}

} // namespace

void paint(QPainter *painter, const QRectF &rect, const PaneIcon &icon)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    // Lighter at the top, the colour itself at the bottom.
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, icon.color.lighter(125));
    gradient.setColorAt(1, icon.color);
    QPainterPath square;
    square.addRoundedRect(rect, cornerRadius, cornerRadius);
    painter->fillPath(square, gradient);

    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QImage symbol = whiteSymbol(icon.symbol, ratio);
    if (!symbol.isNull()) {
        // Fitted into the 12 by 12 frame with its aspect ratio kept, centred on the square.
        QSizeF drawn = symbol.deviceIndependentSize();
        drawn.scale(QSizeF(symbolSide, symbolSide), Qt::KeepAspectRatio);
        const QRectF target(rect.center().x() - drawn.width() / 2,
                            rect.center().y() - drawn.height() / 2, drawn.width(), drawn.height());
        painter->drawImage(target, symbol);
    }
    painter->restore();
}

QPixmap pixmap(const PaneIcon &icon, qreal devicePixelRatio)
{
    QPixmap badge(QSize(side, side) * devicePixelRatio);
    badge.setDevicePixelRatio(devicePixelRatio);
    badge.fill(Qt::transparent);
    QPainter painter(&badge);
    paint(&painter, QRectF(0, 0, side, side), icon);
    return badge;
}

} // namespace PaneBadge
