/*
 * Recolours a source icon whenever it is drawn. paint() and pixmap() both go through
 * scaledPixmap(), which gets the shape from the source and fills it with the result of color(). No
 * result is cached here, so the palette is read anew on each call that has no fixed tint.
 * Questions about sizes, name and emptiness go to the source.
 */
#include "kit/ui/SymbolIconEngine.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

SymbolIconEngine::SymbolIconEngine(const QIcon &source, std::optional<QColor> tint)
    : source(source), tint(std::move(tint))
{
}

QColor SymbolIconEngine::color(QIcon::Mode mode) const
{
    const QPalette palette = QGuiApplication::palette();
    if (mode == QIcon::Disabled) {
        if (!tint)
            return palette.color(QPalette::Disabled, QPalette::WindowText);
        // Fading multiplies the tint's own alpha: 0.5 becomes 0.2.
        QColor faded = *tint;
        faded.setAlphaF(faded.alphaF() * 0.4);
        return faded;
    }
    // A fixed tint also wins over the highlighted text colour of a selected item.
    if (tint)
        return *tint;
    if (mode == QIcon::Selected)
        return palette.color(QPalette::Active, QPalette::HighlightedText);
    return palette.color(QPalette::Active, QPalette::WindowText);
}

QPixmap SymbolIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                                       qreal scale)
{
    // The source is always drawn in its normal mode: the tint alone says enabled or not.
    const QPixmap shape = source.pixmap(size, scale, QIcon::Normal, state);
    if (shape.isNull())
        return shape;
    QImage image = shape.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        // The inner scope ends the painter before the image is moved from below.
        QPainter painter(&image);
        // SourceIn multiplies the fill by the alpha already in the image: a pixel covered by half,
        // filled with an opaque tint, ends as that tint at alpha 0.5.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color(mode));
    }
    QPixmap tinted = QPixmap::fromImage(std::move(image));
    // paint() centres by logical size, which depends on this ratio: 32 pixels at ratio 2 count as
    // 16.
    tinted.setDevicePixelRatio(shape.devicePixelRatio());
    return tinted;
}

QPixmap SymbolIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

void SymbolIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
                             QIcon::State state)
{
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap tinted = scaledPixmap(rect.size(), mode, state, scale);
    if (tinted.isNull())
        return;
    // Centred in the rectangle, at the size the source gave (it keeps its aspect ratio).
    const QSizeF drawn = tinted.deviceIndependentSize();
    const QPointF topLeft(rect.x() + (rect.width() - drawn.width()) / 2.0,
                          rect.y() + (rect.height() - drawn.height()) / 2.0);
    painter->drawPixmap(topLeft, tinted);
}

QSize SymbolIconEngine::actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return source.actualSize(size, mode, state);
}

QList<QSize> SymbolIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    return source.availableSizes(mode, state);
}

QIconEngine *SymbolIconEngine::clone() const
{
    // An absent tint is copied as absent, so the clone goes on following the palette.
    return new SymbolIconEngine(source, tint);
}

QString SymbolIconEngine::key() const
{
    return QStringLiteral("SymbolIconEngine");
}

QString SymbolIconEngine::iconName()
{
    return source.name();
}

bool SymbolIconEngine::isNull()
{
    return source.isNull();
}
