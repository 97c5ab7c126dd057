#include "model/Host.h"

#include <QCoreApplication>

// The GNOME palette's colours: its third shade on a light appearance, its brighter second
// shade on a dark one, so that a frame or a dot stands out on either background.
const QList<Host::Color> &Host::colors()
{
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

std::optional<QColor> Host::accentColor(bool dark) const
{
    for (const Color &entry : colors()) {
        if (entry.key == color)
            return dark ? entry.dark : entry.light;
    }
    return std::nullopt;
}

QColor Host::titleBarTint(const QColor &tint, const QColor &windowBackground)
{
    const auto inRgb = [](const QColor &color) {
        const QColor converted = color.toRgb();
        return converted.isValid() ? converted : color;
    };
    const QColor base = inRgb(windowBackground);
    const QColor over = inRgb(tint);
    if (!base.isValid() || !over.isValid())
        return tint;
    constexpr float fraction = 0.3f;
    const auto mix = [](float from, float to) { return from + (to - from) * fraction; };
    return QColor::fromRgbF(mix(base.redF(), over.redF()), mix(base.greenF(), over.greenF()),
                            mix(base.blueF(), over.blueF()), base.alphaF());
}
