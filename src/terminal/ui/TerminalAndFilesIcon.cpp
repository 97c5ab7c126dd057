#include "terminal/ui/TerminalAndFilesIcon.h"

#include "kit/ui/SymbolIconEngine.h"
#include "kit/ui/Symbols.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
// The terminal's corners where it cuts into the folder, and the gap left round it.
constexpr qreal CutRadius = 4.4;
constexpr qreal Gap = 0.4;

struct Symbol {
    QIcon icon;
    QSize size;
};

Symbol symbol(const QString &name)
{
    Symbol result{Symbols::icon(name, Qt::black), {}};
    if (!result.icon.isNull())
        result.size = result.icon.actualSize(
            QSize(TerminalAndFilesIcon::SymbolSize, TerminalAndFilesIcon::SymbolSize));
    return result;
}

QImage draw(const Symbol &folder, const Symbol &terminal)
{
    const QSize size = TerminalAndFilesIcon::size(terminal.size, folder.size);
    const qreal scale = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The folder at the top left.
    painter.drawPixmap(QPointF(0, 0), folder.icon.pixmap(folder.size, scale));
    // The terminal at the bottom right, with the folder erased under it and a little round it.
    const QRectF place(
        QPointF(size.width() - terminal.size.width(), size.height() - terminal.size.height()),
        QSizeF(terminal.size));
    QPainterPath cut;
    cut.addRoundedRect(place.adjusted(-Gap, -Gap, Gap, Gap), CutRadius, CutRadius);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.fillPath(cut, Qt::black);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawPixmap(place.topLeft(), terminal.icon.pixmap(terminal.size, scale));
    return image;
}

QImage alone(const Symbol &symbol)
{
    const qreal scale = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    return symbol.icon.pixmap(symbol.size, scale).toImage();
}
} // namespace

QSize TerminalAndFilesIcon::size(const QSizeF &terminal, const QSizeF &folder)
{
    // std::round rounds halves away from zero.
    return QSize(int(std::round(terminal.width() + 0.42 * folder.width())),
                 int(std::round(terminal.height() + 0.38 * folder.height())));
}

QImage TerminalAndFilesIcon::image()
{
    static const QImage made = [] {
        const Symbol folder = symbol(QStringLiteral("folder"));
        const Symbol terminal = symbol(QStringLiteral("terminal"));
        const bool hasFolder = !folder.size.isEmpty();
        const bool hasTerminal = !terminal.size.isEmpty();
        if (hasFolder && hasTerminal)
            return draw(folder, terminal);
        if (hasFolder || hasTerminal)
            return alone(hasFolder ? folder : terminal);
        return QImage();
    }();
    return made;
}

const QIcon &terminalAndFilesIcon()
{
    // Kept until the process ends: a pixmap must not outlive the application object, so it is
    // never destroyed rather than destroyed at exit.
    static const QIcon *icon = [] {
        const QImage shape = TerminalAndFilesIcon::image();
        if (shape.isNull())
            return new QIcon();
        return new QIcon(new SymbolIconEngine(QIcon(QPixmap::fromImage(shape)), std::nullopt));
    }();
    return *icon;
}
