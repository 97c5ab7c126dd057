/*
 * Keeps the fixed table of server colours, finds the shade that suits a dark or light appearance,
 * and turns a colour into a title band tint or a menu dot. One lookup by key serves both a
 * server's own colour and the warning colour; the two helpers that mix and paint take a plain
 * QColor and know nothing of the table. Apart from these it words the line shown under the key
 * source picker, the one part here that looks at the file system.
 */
#include "model/Host.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

// The GNOME palette's colours: its third shade on a light appearance, its brighter second
// shade on a dark one, so that a frame or a dot stands out on either background.
const QList<Host::Color> &Host::colors()
{
    // Built on the first call and shared from then on. The keys are what a server's `color` is
    // compared with, so a changed key leaves the servers that hold the old one without a colour.
    // QT_TRANSLATE_NOOP only marks the label for extraction; title() translates it, under the same
    // "Host" context.
    static const QList<Color> table{
        {QStringLiteral("red"), QT_TRANSLATE_NOOP("Host", "Red"), QColor(0xe0, 0x1b, 0x24),
         QColor(0xed, 0x33, 0x3b)},
        {QStringLiteral("orange"), QT_TRANSLATE_NOOP("Host", "Orange"), QColor(0xff, 0x78, 0x00),
         QColor(0xff, 0xa3, 0x48)},
        {QStringLiteral("yellow"), QT_TRANSLATE_NOOP("Host", "Yellow"), QColor(0xf6, 0xd3, 0x2d),
         QColor(0xf8, 0xe4, 0x5c)},
        {QStringLiteral("green"), QT_TRANSLATE_NOOP("Host", "Green"), QColor(0x33, 0xd1, 0x7a),
         QColor(0x57, 0xe3, 0x89)},
        {QStringLiteral("blue"), QT_TRANSLATE_NOOP("Host", "Blue"), QColor(0x35, 0x84, 0xe4),
         QColor(0x62, 0xa0, 0xea)},
        {QStringLiteral("purple"), QT_TRANSLATE_NOOP("Host", "Purple"), QColor(0x91, 0x41, 0xac),
         QColor(0xc0, 0x61, 0xcb)},
    };
    return table;
}

QString Host::Color::title() const
{
    return QCoreApplication::translate("Host", name);
}

namespace {

// The shade of the palette's colour key for the appearance; none for a key not in it.
std::optional<QColor> shade(const QString &key, bool dark)
{
    for (const Host::Color &entry : Host::colors()) {
        if (entry.key == key)
            return dark ? entry.dark : entry.light;
    }
    return std::nullopt;
}

} // namespace

QColor Host::warningColor(bool dark)
{
    // The fallback counts only if the table loses its orange row.
    return shade(QStringLiteral("orange"), dark).value_or(QColor(Qt::darkYellow));
}

std::optional<QColor> Host::accentColor(bool dark) const
{
    return shade(color, dark);
}

QColor Host::titleBarTint(const QColor &tint, const QColor &windowBackground)
{
    const auto inRgb = [](const QColor &color) {
        const QColor converted = color.toRgb();
        return converted.isValid() ? converted : color;
    };
    const QColor base = inRgb(windowBackground);
    const QColor over = inRgb(tint);
    // An invalid colour reads as black, which would darken the band, so nothing is mixed then.
    if (!base.isValid() || !over.isValid())
        return tint;
    constexpr float fraction = 0.3f;
    // Per channel: a red of 224 over a white window gives 255 + (224 - 255) * 0.3, about 246. The
    // alpha below is the window's; the tint's plays no part.
    const auto mix = [](float from, float to) { return from + (to - from) * fraction; };
    return QColor::fromRgbF(mix(base.redF(), over.redF()), mix(base.greenF(), over.greenF()),
                            mix(base.blueF(), over.blueF()), base.alphaF());
}

QImage Host::dot(const QColor &color, qreal devicePixelRatio)
{
    constexpr int side = 12;
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // Whole pixels, never fewer than 12: a ratio of 1.3 gives 15.6, so 16. The image then gets 16
    // / 12 as its ratio instead of 1.3, which keeps its logical size at 12.
    const int pixels = qMax(side, qRound(side * ratio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(qreal(pixels) / side);
    // A new QImage holds uninitialised memory, which would show through in the border.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, side, side).adjusted(1, 1, -1, -1));
    return image;
}

std::optional<Host::AgentHint> Host::agentHint() const
{
    if (agent.isEmpty()) {
        return AgentHint{QCoreApplication::translate(
                             "Host", "The ssh-agent of your session and your keys in ~/.ssh."),
                         false};
    }
    if (agent == QLatin1String("keychain")) {
        return AgentHint{QCoreApplication::translate(
                             "Host", "Uses the ssh-agent of your session. Add a key to it once "
                                     "with: ssh-add ~/.ssh/id_ed25519"),
                         false};
    }
    // There is no Secretive here, so its agent never appears.
    if (agent == QLatin1String("secretive")) {
        return AgentHint{
            QCoreApplication::translate(
                "Host", "Secretive is not available on Linux; ssh uses your default keys."),
            true};
    }
    const std::optional<QString> socket = agentSocket();
    // An agent that yields no socket path is treated like one whose socket is there: no hint,
    // except for a custom agent still without a path.
    if (!socket || QFileInfo::exists(*socket)) {
        if (agent == QLatin1String("custom") && agentPath.isEmpty()) {
            return AgentHint{
                QCoreApplication::translate("Host", "Enter the path to your agent's socket."),
                true};
        }
        return std::nullopt;
    }
    if (agent == QLatin1String("1password")) {
        return AgentHint{QCoreApplication::translate(
                             "Host", "Turn this on in 1Password: Settings → Developer → Use the "
                                     "SSH agent."),
                         true};
    }
    if (agent == QLatin1String("bitwarden")) {
        return AgentHint{QCoreApplication::translate(
                             "Host", "Turn this on in Bitwarden: Settings → Enable SSH agent."),
                         true};
    }
    return AgentHint{QCoreApplication::translate("Host", "No socket found at this path."), true};
}
