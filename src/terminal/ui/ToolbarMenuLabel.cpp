/*
 * Builds a toolbar menu button whose symbol is drawn into a transparent image of a common minimum
 * width, then wrapped in an icon engine that colours it.
 */
#include "terminal/ui/ToolbarMenuLabel.h"

#include "kit/ui/SymbolIconEngine.h"
#include "kit/ui/Symbols.h"

#include <QGuiApplication>
#include <QPainter>

ToolbarMenuLabel::ToolbarMenuLabel(QWidget *parent) : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setAutoRaise(true);
}

void ToolbarMenuLabel::setLabel(const QString &title, const QString &symbol)
{
    setText(title);
    setAccessibleName(title);
    // The title is set before this check, since it can change while the symbol stays the same.
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    const QImage shape = image(symbol, MinimumWidth);
    setIcon(symbolIcon(symbol));
    // Without this the button would fit the wide image into its default icon size. An unknown
    // symbol leaves the previous size in place.
    if (!shape.isNull())
        setIconSize(shape.deviceIndependentSize().toSize());
}

QImage ToolbarMenuLabel::image(const QString &symbol, int width)
{
    const QIcon source = Symbols::icon(symbol, Qt::black);
    if (source.isNull())
        return {};
    const QSize size = source.actualSize(QSize(SymbolSize, SymbolSize));
    if (size.isEmpty())
        return {};
    const qreal scale = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // A symbol 15 by 15 with width 26 gives 26 by 15, which is 52 by 30 pixels at scale 2; the
    // symbol is then drawn 5.5 from the left.
    const QSize result(std::max(width, size.width()), size.height());
    QImage image(result * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QPixmap drawn = source.pixmap(size, scale);
    painter.drawPixmap(QPointF((result.width() - size.width()) * 0.5, 0), drawn);
    return image;
}

QIcon ToolbarMenuLabel::symbolIcon(const QString &symbol, int width)
{
    const QImage shape = image(symbol, width);
    if (shape.isNull())
        return {};
    return QIcon(new SymbolIconEngine(QIcon(QPixmap::fromImage(shape)), std::nullopt));
}
