/*
 * Supplies the terminal's colour themes: a fixed list, the user's list kept as JSON in the
 * settings, and themes converted from .itermcolors files. An import runs from XML text through a
 * recursive property list reader into nested QVariants; from there each needed colour is converted
 * to sRGB and written as six hexadecimal digits. Reader and converter report failure by false or
 * an empty optional, so one unusable needed colour refuses the import, while stored JSON that does
 * not decode throws Json::DecodingError. The functions at the end turn colour text into channels
 * and a QColor into text.
 */
#include "model/Theme.h"

#include "model/Json.h"
#include "model/StoredList.h"
#include "model/ThemeNames.h"
#include "platform/Defaults.h"

#include <QColor>
#include <QColorSpace>
#include <QColorTransform>
#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointF>
#include <QRgbaFloat32>
#include <QVariant>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>

namespace {

// The palette is one string of colours separated by spaces, in ANSI order. Each row of a palette
// literal ends with a space, because adjacent literals are joined without one and two colours
// would otherwise run together.
Theme builtInTheme(const char *name, const char *background, const char *foreground,
                   const char *ansi)
{
    return Theme{QString::fromLatin1(name), QString::fromLatin1(background),
                 QString::fromLatin1(foreground),
                 QString::fromLatin1(ansi).split(QLatin1Char(' '), Qt::SkipEmptyParts)};
}

// 0...1 to the nearest of 0...255, halves away from zero.
int channel(double component)
{
    return static_cast<int>(std::lround(std::clamp(component, 0.0, 1.0) * 255.0));
}

// Width 2 with a "0" fill keeps small channels at two digits, so the text has six digits for any
// finite input: 1.0, 0.5 and 0.0 become 255, 128 and 0, written "ff8000".
QString hexText(double red, double green, double blue)
{
    return QStringLiteral("%1%2%3")
        .arg(channel(red), 2, 16, QLatin1Char('0'))
        .arg(channel(green), 2, 16, QLatin1Char('0'))
        .arg(channel(blue), 2, 16, QLatin1Char('0'));
}

// The value of a hexadecimal digit in either case, or -1. Only the ASCII forms count, so digits of
// other scripts are refused.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// --- Property lists ------------------------------------------------------------------

// Deeper nesting than any colour file has is refused, so hostile input cannot exhaust the
// stack of the recursive reader.
constexpr int MaxPlistDepth = 32;

// Reads the value whose start element the reader stands on, leaving it after the value's
// end element. Dictionaries become QVariantMap, arrays QVariantList, strings QString, reals
// double, integers qlonglong, booleans bool, data QByteArray, dates QDateTime.
bool readPlistValue(QXmlStreamReader &xml, QVariant *value, int depth)
{
    // The outermost value has depth 0, so values at depths 0 to 32 are read and one at 33 makes
    // the entire read fail.
    if (depth > MaxPlistDepth)
        return false;
    const QStringView element = xml.name();
    if (element == QLatin1String("dict")) {
        QVariantMap map;
        // The loop ends at the closing tag and also on an XML error; the hasError() check at the
        // end of the function tells the two apart.
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("key"))
                return false;
            const QString key = xml.readElementText();
            // A key must be followed by a value: a dictionary that ends right after a key is
            // refused here.
            if (xml.hasError() || !xml.readNextStartElement())
                return false;
            QVariant entry;
            if (!readPlistValue(xml, &entry, depth + 1))
                return false;
            // When a key occurs twice, the later value replaces the earlier one.
            map.insert(key, entry);
        }
        *value = map;
    } else if (element == QLatin1String("array")) {
        QVariantList list;
        while (xml.readNextStartElement()) {
            QVariant entry;
            if (!readPlistValue(xml, &entry, depth + 1))
                return false;
            list.append(entry);
        }
        *value = list;
    } else if (element == QLatin1String("string")) {
        *value = xml.readElementText();
    } else if (element == QLatin1String("real") || element == QLatin1String("integer")) {
        // The element's name is read before its text, which moves the reader on.
        const bool real = element == QLatin1String("real");
        const QString text = xml.readElementText().trimmed();
        // Both conversions must take the whole text, so an empty number or one with trailing
        // letters fails instead of reading as 0.
        bool ok = false;
        *value = real ? QVariant(text.toDouble(&ok)) : QVariant(text.toLongLong(&ok));
        if (!ok)
            return false;
    } else if (element == QLatin1String("true") || element == QLatin1String("false")) {
        const bool flag = element == QLatin1String("true");
        // The flag is in the element's name; skipping to the end element leaves the reader where
        // the caller's loop expects it.
        xml.skipCurrentElement();
        *value = flag;
    } else if (element == QLatin1String("data")) {
        const auto decoded = QByteArray::fromBase64Encoding(
            xml.readElementText().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return false;
        *value = *decoded;
    } else if (element == QLatin1String("date")) {
        const QDateTime date = QDateTime::fromString(xml.readElementText(), Qt::ISODate);
        if (!date.isValid())
            return false;
        *value = date;
    } else {
        // An element of an unknown kind fails the read, since its meaning inside the dictionary is
        // not known.
        return false;
    }
    // The text readers above return what they have when the XML breaks off, so success is decided
    // only here.
    return !xml.hasError();
}

// The top-level dictionary of an XML property list, or none.
std::optional<QVariantMap> plistDictionary(const QByteArray &data)
{
    QXmlStreamReader xml(data);
    // The first start element has to be the plist root, the second is the one value inside it.
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist") ||
        !xml.readNextStartElement())
        return std::nullopt;
    QVariant top;
    if (!readPlistValue(xml, &top, 0) || top.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    // The rest of the document must be well-formed too.
    while (!xml.atEnd())
        xml.readNext();
    // Reading on to the end finds errors behind the dictionary, such as a file cut off before its
    // closing plist tag.
    if (xml.hasError())
        return std::nullopt;
    return top.toMap();
}

// --- Colour entries ------------------------------------------------------------------

const QColorSpace &genericRgb()
{
    // Colours without a named space are "calibrated" RGB on the system that wrote the file:
    // its generic RGB space, gamma 1.8 with the D65 white point.
    static const QColorSpace space(QPointF(0.3127, 0.3290), QPointF(0.625, 0.340),
                                   QPointF(0.280, 0.595), QPointF(0.155, 0.070),
                                   QColorSpace::TransferFunction::Gamma, 1.8f);
    return space;
}

// A finite number from a colour entry, or none when it is missing or of another type. Whole
// numbers count too, so an integer 1 is as good as a real 1.0; a number stored as a string does
// not count.
std::optional<double> component(const QVariantMap &entry, const QString &key)
{
    const QVariant value = entry.value(key);
    const int type = value.typeId();
    if (type != QMetaType::Double && type != QMetaType::LongLong)
        return std::nullopt;
    const double number = value.toDouble();
    // An infinite or undefined component has no colour.
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

// One colour of an .itermcolors dictionary as rrggbb in sRGB, or none.
std::optional<QString> colorEntry(const QVariantMap &plist, const QString &key)
{
    const QVariant value = plist.value(key);
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap entry = value.toMap();
    const auto red = component(entry, QStringLiteral("Red Component"));
    const auto green = component(entry, QStringLiteral("Green Component"));
    const auto blue = component(entry, QStringLiteral("Blue Component"));
    if (!red || !green || !blue)
        return std::nullopt;
    // A missing space name, one that is not a string and one that matches neither "sRGB" nor "P3"
    // are all treated as generic RGB.
    const QVariant spaceValue = entry.value(QStringLiteral("Color Space"));
    const QString spaceName =
        spaceValue.typeId() == QMetaType::QString ? spaceValue.toString() : QString();
    // Already in the target space, so no conversion is needed; hexText() limits components outside
    // 0...1.
    if (spaceName == QLatin1String("sRGB"))
        return hexText(*red, *green, *blue);
    const QColorSpace space =
        spaceName == QLatin1String("P3") ? QColorSpace(QColorSpace::DisplayP3) : genericRgb();
    if (!space.isValid())
        return std::nullopt;
    const QColorTransform transform = space.transformationToColorSpace(QColorSpace::SRgb);
    // Far outside any gamut a component would overflow a float; the result is limited to
    // 0...1 anyway, so such values are first brought into a range the conversion can take.
    const auto narrow = [](double c) { return static_cast<float>(std::clamp(c, -1e6, 1e6)); };
    // Alpha is fixed at opaque, as a theme colour has no transparency and the file's alpha is not
    // read.
    const QRgbaFloat32 converted =
        transform.map(QRgbaFloat32{narrow(*red), narrow(*green), narrow(*blue), 1.0f});
    // Checked before hexText(), because neither clamping nor rounding gives a usable channel for
    // an undefined number.
    if (!std::isfinite(converted.r) || !std::isfinite(converted.g) || !std::isfinite(converted.b))
        return std::nullopt;
    return hexText(converted.r, converted.g, converted.b);
}

} // namespace

// --- Theme ---------------------------------------------------------------------------

const QList<Theme> &Theme::builtIn()
{
    // Built on the first call and shared afterwards, so references to its entries stay valid while
    // the program runs. The order matters: named() falls back to the first entry.
    static const QList<Theme> themes{
        builtInTheme("Dracula", "282a36", "f8f8f2",
                     "21222c ff5555 50fa7b f1fa8c bd93f9 ff79c6 8be9fd f8f8f2 "
                     "6272a4 ff6e6e 69ff94 ffffa5 d6acff ff92df a4ffff ffffff"),
        builtInTheme("Solarized Dark", "002b36", "839496",
                     "073642 dc322f 859900 b58900 268bd2 d33682 2aa198 eee8d5 "
                     "002b36 cb4b16 586e75 657b83 839496 6c71c4 93a1a1 fdf6e3"),
        builtInTheme("Nord", "2e3440", "d8dee9",
                     "3b4252 bf616a a3be8c ebcb8b 81a1c1 b48ead 88c0d0 e5e9f0 "
                     "4c566a bf616a a3be8c ebcb8b 81a1c1 b48ead 8fbcbb eceff4"),
        builtInTheme("Gruvbox", "282828", "ebdbb2",
                     "282828 cc241d 98971a d79921 458588 b16286 689d6a a89984 "
                     "928374 fb4934 b8bb26 fabd2f 83a598 d3869b 8ec07c ebdbb2"),
        builtInTheme("Retro Groen", "0a0f0a", "33ff66",
                     "000000 ff5555 33ff66 ccff66 44aa88 66cc99 66ffcc 33ff66 "
                     "336633 ff7777 66ff99 eeff99 66ccaa 99ffcc 99ffee ccffcc"),
        builtInTheme("Papier", "fdf6e3", "3b3b3b",
                     "3b3b3b c0392b 2e7d32 b7791f 1565c0 8e44ad 00838f d5cdb6 "
                     "7f7f7f e74c3c 43a047 d69e2e 1e88e5 ab47bc 0097a7 fdf6e3"),
    };
    return themes;
}

QList<Theme> Theme::custom(const Defaults &settings)
{
    try {
        // Uses decode() and not load(), since load() writes a backup on failure and a mere read
        // must leave the settings untouched.
        return StoredList::decode<Theme>(settings, Settings::CustomThemes, themeFromJson);
    } catch (const Json::DecodingError &) {
        return {};
    }
}

void Theme::setCustom(Defaults &settings, const QList<Theme> &themes)
{
    // A stored list that custom() could not read is the user's until it is kept elsewhere.
    StoredList::load<Theme>(settings, Settings::CustomThemes, themeFromJson);
    // The encoded list becomes compact JSON text, the form that StoredList::array() parses when
    // custom() reads it back.
    const QJsonArray array =
        Json::encodeList(themes, [](const Theme &theme) { return toJson(theme); });
    settings.set(Settings::CustomThemes, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

Theme Theme::named(const QString &name, const QList<Theme> &userThemes)
{
    // Built-in themes are searched first, so a user theme with the name of a built-in one is never
    // returned. The comparison is exact, including upper and lower case.
    for (const Theme &theme : builtIn()) {
        if (theme.name == name)
            return theme;
    }
    for (const Theme &theme : userThemes) {
        if (theme.name == name)
            return theme;
    }
    // Dracula, the first built-in theme.
    return builtIn().constFirst();
}

QString Theme::freeName(const QString &wished, const QList<Theme> &userThemes)
{
    // The set of used names is built afresh and dropped after this call. To name several themes in
    // a row, keep one ThemeNames, or pass the themes already named, or the same name can come out
    // twice.
    return ThemeNames(userThemes).take(wished);
}

std::optional<Theme> Theme::fromITerm(const QByteArray &data, const QString &name)
{
    const auto plist = plistDictionary(data);
    if (!plist)
        return std::nullopt;
    QStringList ansi;
    // Colours are appended in order of their number, so a theme's ansi[i] comes from "Ansi i
    // Color". A missing or unreadable colour shortens the list, and the count after the loop
    // notices that.
    for (int i = 0; i < 16; ++i) {
        if (const auto color = colorEntry(*plist, QStringLiteral("Ansi %1 Color").arg(i)))
            ansi.append(*color);
    }
    if (ansi.size() != 16)
        return std::nullopt;
    const auto background = colorEntry(*plist, QStringLiteral("Background Color"));
    const auto foreground = colorEntry(*plist, QStringLiteral("Foreground Color"));
    if (!background || !foreground)
        return std::nullopt;
    return Theme{name, *background, *foreground, ansi};
}

size_t qHash(const Theme &theme, size_t seed)
{
    // Hashes the same four fields that the defaulted operator== compares, so equal themes have
    // equal hashes.
    return qHashMulti(seed, theme.name, theme.background, theme.foreground, theme.ansi);
}

QJsonObject toJson(const Theme &theme)
{
    return QJsonObject{{QStringLiteral("name"), theme.name},
                       {QStringLiteral("background"), theme.background},
                       {QStringLiteral("foreground"), theme.foreground},
                       {QStringLiteral("ansi"), QJsonArray::fromStringList(theme.ansi)}};
}

Theme themeFromJson(const QJsonObject &object)
{
    using namespace Json;
    Theme theme;
    theme.name = required(object, QStringLiteral("name"), toString);
    theme.background = required(object, QStringLiteral("background"), toString);
    theme.foreground = required(object, QStringLiteral("foreground"), toString);
    const QString ansiKey = QStringLiteral("ansi");
    // A palette entry that is not a string makes the decoding throw, and with it the theme is
    // refused as a whole.
    for (const QJsonValue &color : required(object, ansiKey, toArray))
        theme.ansi.append(toString(color, ansiKey));
    return theme;
}

// --- Colour conversions ----------------------------------------------------------------

Channels Colors::rgb(const QString &text)
{
    // Reads the text as one hexadecimal number and not by position: "1e90ff" gives 30, 144 and
    // 255, while the short "ff" is the number 255 and so pure blue. One leading "+" is allowed.
    QStringView digits(text);
    if (digits.startsWith(QLatin1Char('+')))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return {};
    quint64 value = 0;
    for (const QChar c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return {};
        value = value * 16 + static_cast<quint64>(digit);
        // The limit applies to the value and not the length, so leading zeros do no harm. Checking
        // at each digit keeps value below 2^32 before the next multiplication by 16, which
        // therefore cannot overflow 64 bits.
        if (value > 0xffffffffULL)
            return {};
    }
    // Of an eight-digit number the top byte is ignored: "80ff0000" gives 255, 0 and 0.
    return Channels{static_cast<int>((value >> 16) & 0xff), static_cast<int>((value >> 8) & 0xff),
                    static_cast<int>(value & 0xff)};
}

QString Colors::hexString(const QColor &color)
{
    // A QColor's components are sRGB whatever its spec. Extended colours keep their floating
    // components (beyond 0...1 they are clamped, so the text always has six digits); every
    // other spec converts to 16-bit sRGB.
    const QColor srgb = color.spec() == QColor::ExtendedRgb ? color : color.toRgb();
    // An 8-bit channel survives the way through 16 bits: 128 is held as 32896 of 65535, which
    // times 255 is 128 again.
    return hexText(srgb.redF(), srgb.greenF(), srgb.blueF());
}
