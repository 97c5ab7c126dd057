/*
 * Tests the colour themes from three sides: the built-in and user-made lists with their lookup and
 * storage, the conversion between colours and hexadecimal text, and the import of .itermcolors
 * property lists. The storage tests work on a TempSettings made anew for each run and check both
 * the decoded themes and the raw bytes under Key. The import tests start from the complete set of
 * colours in entries(), change or remove one of them, and let plist() wrap the map into a document
 * for Theme::fromITerm. expectedPalette() states the same palette as entries() in hexadecimal, so
 * the two must be changed together.
 */
#include "TempSettings.h"
#include "model/Json.h"
#include "model/Theme.h"
#include "platform/Defaults.h"

#include <QColor>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QTest>

namespace QTest {
// QCOMPARE calls this to print a value when a comparison fails. QTest releases the text with
// delete[], so it has to come from qstrdup, and the specialisation must stand before the first
// comparison that uses the type.
template <> char *toString(const Channels &channels)
{
    return qstrdup(QByteArray::number(channels.red) + ", " + QByteArray::number(channels.green) +
                   ", " + QByteArray::number(channels.blue));
}
// Compact JSON keeps a whole theme on one line of the failure message.
template <> char *toString(const Theme &theme)
{
    return qstrdup(QJsonDocument(toJson(theme)).toJson(QJsonDocument::Compact));
}
} // namespace QTest

namespace {

// The settings key under which the list is stored. Tests use it to plant raw bytes and to look at
// what was written.
const QString Key = QStringLiteral("customThemes");

// Seventeen significant digits are enough to read back exactly the same double, so rounding in the
// text cannot shift a colour by a step. Non-finite values come out as words such as nan and inf,
// which the refusal tests use.
QByteArray number(double value)
{
    return QByteArray::number(value, 'g', 17);
}

// One colour dictionary of an .itermcolors file; `space` null leaves "Color Space" out.
QByteArray color(double red, double green, double blue, const char *space = "sRGB",
                 const QByteArray &extra = {})
{
    // Every dictionary carries an alpha of 0.25. A theme has no place for it, and the expected
    // colours show that it must not alter the other components.
    QByteArray xml = "<dict>\n"
                     "  <key>Alpha Component</key><real>0.25</real>\n"
                     "  <key>Blue Component</key><real>" +
                     number(blue) +
                     "</real>\n"
                     "  <key>Green Component</key><real>" +
                     number(green) +
                     "</real>\n"
                     "  <key>Red Component</key><real>" +
                     number(red) + "</real>\n";
    // A null pointer leaves the key out, and `extra` then lets a row supply its own version of it,
    // for instance with an integer instead of a text.
    if (space)
        xml += "  <key>Color Space</key><string>" + QByteArray(space) + "</string>\n";
    return xml + extra + "</dict>\n";
}

// The entries of a complete file in sRGB: palette i is (i*16, i*8, 255-i*16), the background
// 282a36, the text f8f8f2.
QMap<QByteArray, QByteArray> entries()
{
    // Returned by value, so each test can change its copy freely. The map sorts its keys as bytes,
    // which puts "Ansi 10 Color" before "Ansi 2 Color"; a reader that took the palette in document
    // order would mix it up.
    QMap<QByteArray, QByteArray> map;
    for (int i = 0; i < 16; ++i)
        map.insert("Ansi " + QByteArray::number(i) + " Color",
                   color(i * 16 / 255.0, i * 8 / 255.0, (255 - i * 16) / 255.0));
    map.insert("Background Color", color(40 / 255.0, 42 / 255.0, 54 / 255.0));
    map.insert("Foreground Color", color(248 / 255.0, 248 / 255.0, 242 / 255.0));
    // A theme has no cursor colour, so this entry checks that additional colours do no harm.
    map.insert("Cursor Color", color(1, 1, 1));
    return map;
}

QStringList expectedPalette()
{
    // Each channel is padded to two digits. Entry 3 is 48, 24, 207 and gives "3018cf"; entry 0
    // gives "0000ff", where the padding matters.
    QStringList palette;
    for (int i = 0; i < 16; ++i)
        palette.append(QStringLiteral("%1%2%3")
                           .arg(i * 16, 2, 16, QLatin1Char('0'))
                           .arg(i * 8, 2, 16, QLatin1Char('0'))
                           .arg(255 - i * 16, 2, 16, QLatin1Char('0')));
    return palette;
}

QByteArray plist(const QMap<QByteArray, QByteArray> &map)
{
    // Keys and values are inserted as raw XML without escaping. That lets rows put in broken or
    // unexpected elements, but a key containing & or < would have to be escaped by the caller.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                     "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                     "<plist version=\"1.0\">\n<dict>\n";
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        xml += "<key>" + it.key() + "</key>\n" + it.value();
    return xml + "</dict>\n</plist>\n";
}

// Themes from this helper share text colour and palette, so the name and the background are what
// tells two of them apart.
Theme theme(const QString &name, const QString &background = QStringLiteral("000000"))
{
    return Theme{name, background, QStringLiteral("ffffff"),
                 QStringList(16, QStringLiteral("123456"))};
}

} // namespace

class TestTheme : public QObject {
    Q_OBJECT
    std::unique_ptr<TempSettings> m_settings;

    // Valid only between init() and cleanup(), which own the settings behind it.
    Defaults &settings() { return m_settings->defaults(); }

private Q_SLOTS:
    // Runs before each data row as well, so a list stored by one row is gone in the next.
    void init() { m_settings = std::make_unique<TempSettings>(); }
    void cleanup() { m_settings.reset(); }

    void builtInThemes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("foreground");
        QTest::addColumn<QString>("ansi");
        // Plain literals are converted to QString by the test data operator. The palette is one
        // text split at single blanks later, so the blank at the end of a partial literal must
        // stay: without it two colours would fuse and the count would be wrong.
        QTest::newRow("Dracula") << "Dracula"
                                 << "282a36"
                                 << "f8f8f2"
                                 << "21222c ff5555 50fa7b f1fa8c bd93f9 ff79c6 8be9fd f8f8f2 "
                                    "6272a4 ff6e6e 69ff94 ffffa5 d6acff ff92df a4ffff ffffff";
        QTest::newRow("Solarized Dark") << "Solarized Dark"
                                        << "002b36"
                                        << "839496"
                                        << "073642 dc322f 859900 b58900 268bd2 d33682 2aa198 "
                                           "eee8d5 002b36 cb4b16 586e75 657b83 839496 6c71c4 "
                                           "93a1a1 fdf6e3";
        QTest::newRow("Nord") << "Nord"
                              << "2e3440"
                              << "d8dee9"
                              << "3b4252 bf616a a3be8c ebcb8b 81a1c1 b48ead 88c0d0 e5e9f0 "
                                 "4c566a bf616a a3be8c ebcb8b 81a1c1 b48ead 8fbcbb eceff4";
        QTest::newRow("Gruvbox") << "Gruvbox"
                                 << "282828"
                                 << "ebdbb2"
                                 << "282828 cc241d 98971a d79921 458588 b16286 689d6a a89984 "
                                    "928374 fb4934 b8bb26 fabd2f 83a598 d3869b 8ec07c ebdbb2";
        QTest::newRow("Retro Groen") << "Retro Groen"
                                     << "0a0f0a"
                                     << "33ff66"
                                     << "000000 ff5555 33ff66 ccff66 44aa88 66cc99 66ffcc 33ff66 "
                                        "336633 ff7777 66ff99 eeff99 66ccaa 99ffcc 99ffee ccffcc";
        QTest::newRow("Papier") << "Papier"
                                << "fdf6e3"
                                << "3b3b3b"
                                << "3b3b3b c0392b 2e7d32 b7791f 1565c0 8e44ad 00838f d5cdb6 "
                                   "7f7f7f e74c3c 43a047 d69e2e 1e88e5 ab47bc 0097a7 fdf6e3";
    }

    void builtInThemes()
    {
        QFETCH(QString, name);
        QFETCH(QString, background);
        QFETCH(QString, foreground);
        QFETCH(QString, ansi);
        const QList<Theme> &themes = Theme::builtIn();
        // Fixes the position of each theme as well as its content. A new built-in theme needs an
        // entry here, a data row and a new count below; a row whose name is absent from this list
        // would give index -1.
        const QStringList order{QStringLiteral("Dracula"),     QStringLiteral("Solarized Dark"),
                                QStringLiteral("Nord"),        QStringLiteral("Gruvbox"),
                                QStringLiteral("Retro Groen"), QStringLiteral("Papier")};
        QCOMPARE(themes.size(), 6);
        const Theme &found = themes.at(order.indexOf(name));
        QCOMPARE(found.name, name);
        QCOMPARE(found.background, background);
        QCOMPARE(found.foreground, foreground);
        QCOMPARE(found.ansi, ansi.split(QLatin1Char(' ')));
        QCOMPARE(Theme::named(name), found);
    }

    void customListIsStoredAsJson()
    {
        // Settings without the key read as an empty list.
        QVERIFY(Theme::custom(settings()).isEmpty());
        const QList<Theme> themes{theme(QStringLiteral("Mine")), theme(QStringLiteral("Also"))};
        Theme::setCustom(settings(), themes);
        QCOMPARE(Theme::custom(settings()), themes);
        const QJsonArray stored = Json::parseArray(settings().data(Key));
        QCOMPARE(stored.size(), 2);
        const QJsonObject first = stored.at(0).toObject();
        // QJsonObject returns its keys sorted, so this compares the exact set of keys and not the
        // order in which they were written.
        QCOMPARE(first.keys(), QStringList({QStringLiteral("ansi"), QStringLiteral("background"),
                                            QStringLiteral("foreground"), QStringLiteral("name")}));
        QCOMPARE(first.value(QStringLiteral("name")).toString(), QStringLiteral("Mine"));
        QCOMPARE(first.value(QStringLiteral("ansi")).toArray().size(), 16);
        // Compact: no line breaks or indentation.
        QVERIFY(!settings().data(Key).contains('\n'));
        // Clearing the list stores an empty array and does not remove the key.
        Theme::setCustom(settings(), {});
        QVERIFY(Theme::custom(settings()).isEmpty());
        QCOMPARE(settings().data(Key), QByteArray("[]"));
    }

    void customListWrittenByAnEarlierRelease()
    {
        // The unknown key "extra" is ignored, and a palette of two colours is taken as it is:
        // reading the stored list does not insist on 16 entries.
        settings().setData(
            Key, R"([{"ansi":["000000","ff0000"],"background":"1d1f21","foreground":"c5c8c6",)"
                 R"("name":"Tomorrow","extra":true}])");
        const QList<Theme> themes = Theme::custom(settings());
        QCOMPARE(themes.size(), 1);
        QCOMPARE(themes.at(0), (Theme{QStringLiteral("Tomorrow"),
                                      QStringLiteral("1d1f21"),
                                      QStringLiteral("c5c8c6"),
                                      {QStringLiteral("000000"), QStringLiteral("ff0000")}}));
    }

    void undecodableCustomListReadsEmpty_data()
    {
        // Decoding is all or nothing: in the last row the empty object makes the complete theme
        // before it disappear too. Texts such as "0" or "f" are not what fails here, since colour
        // values are not checked at this point.
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("not JSON") << QByteArray("Dracula");
        QTest::newRow("an object") << QByteArray(R"({"name":"a"})");
        QTest::newRow("a key missing")
            << QByteArray(R"([{"name":"a","background":"000000","foreground":"ffffff"}])");
        QTest::newRow("a wrong type")
            << QByteArray(R"([{"name":"a","background":0,"foreground":"f","ansi":[]}])");
        QTest::newRow("a palette entry not text")
            << QByteArray(R"([{"name":"a","background":"0","foreground":"f","ansi":[1]}])");
        QTest::newRow("one bad theme among good ones")
            << QByteArray(R"([{"name":"a","background":"0","foreground":"f","ansi":[]},{}])");
    }

    void undecodableCustomListReadsEmpty()
    {
        QFETCH(QByteArray, stored);
        settings().setData(Key, stored);
        QVERIFY(Theme::custom(settings()).isEmpty());
        // The last row does contain a theme called a, so getting Dracula confirms that nothing of
        // the list was used.
        QCOMPARE(Theme::named(QStringLiteral("a"), Theme::custom(settings())).name,
                 QStringLiteral("Dracula"));
        // Left as it is.
        QCOMPARE(settings().data(Key), stored);

        // Replacing the list keeps the one that could not be read.
        const QList<Theme> mine{theme(QStringLiteral("Mine"))};
        // The first replacement finds an unreadable list and copies its bytes to
        // customThemes-backup. By the second one the stored list is readable, so no further backup
        // may appear.
        Theme::setCustom(settings(), mine);
        QCOMPARE(Theme::custom(settings()), mine);
        QCOMPARE(settings().data(Key + QStringLiteral("-backup")), stored);
        Theme::setCustom(settings(), {});
        QVERIFY(!settings().contains(Key + QStringLiteral("-backup-2")));
    }

    // A list written into the file by hand without quotes reads as a list of texts: it is
    // kept word for word before the next change writes over it.
    void handWrittenCustomListIsKept()
    {
        const QByteArray line =
            R"([{"name":"a","background":"000000","foreground":"ffffff","ansi":[]}])";
        {
            // Writes past the settings object, straight into its file. The inner braces close the
            // file, and so flush it, before the settings are reopened.
            QFile file(m_settings->filePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General]\ncustomThemes=" + line + "\n");
        }
        Defaults &reread = m_settings->reopen();
        QVERIFY(Theme::custom(reread).isEmpty());
        Theme::setCustom(reread, {theme(QStringLiteral("Mine"))});
        // Reopening once more shows that both the new list and the backup reached the file and
        // were not just held in memory.
        Defaults &again = m_settings->reopen();
        QCOMPARE(Theme::custom(again).size(), 1);
        QCOMPARE(again.data(Key + QStringLiteral("-backup")), line);
    }

    void namedLooksUpBuiltInThenCustom()
    {
        // The custom Nord has another background than the built-in one, and the two called Mine
        // differ as well, so the background reveals which theme was found: built-in before custom,
        // then the first match.
        Theme::setCustom(settings(), {theme(QStringLiteral("Nord"), QStringLiteral("111111")),
                                      theme(QStringLiteral("Mine"), QStringLiteral("222222")),
                                      theme(QStringLiteral("Mine"), QStringLiteral("333333"))});
        const QList<Theme> custom = Theme::custom(settings());
        QCOMPARE(Theme::named(QStringLiteral("Nord"), custom).background, QStringLiteral("2e3440"));
        QCOMPARE(Theme::named(QStringLiteral("Mine"), custom).background, QStringLiteral("222222"));
        // Without a list as second argument the custom themes are not searched, even though they
        // are stored in the settings.
        QCOMPARE(Theme::named(QStringLiteral("Mine")).name, QStringLiteral("Dracula"));
        // Names are matched exactly: another case, a trailing blank or an empty name all lead to
        // the fallback, which is Dracula.
        for (const QString &name :
             {QStringLiteral("Gone"), QString(), QStringLiteral("nord"), QStringLiteral("Mine ")}) {
            const Theme fallback = Theme::named(name, custom);
            QCOMPARE(fallback.name, QStringLiteral("Dracula"));
            QCOMPARE(fallback.background, QStringLiteral("282a36"));
            QCOMPARE(fallback.foreground, QStringLiteral("f8f8f2"));
        }
    }

    void freeName()
    {
        // A free name is returned unchanged. A taken one, whether built-in or custom, gets a
        // number counting up from 2 until the result is free: with "Dracula 2" in the list,
        // "Dracula" becomes "Dracula 3". Case matters, so "dracula" is free.
        QCOMPARE(Theme::freeName(QStringLiteral("Dracula"), {}), QStringLiteral("Dracula 2"));
        QCOMPARE(Theme::freeName(QStringLiteral("Mine"), {}), QStringLiteral("Mine"));
        const QList<Theme> custom{theme(QStringLiteral("Dracula 2")),
                                  theme(QStringLiteral("Mine"))};
        QCOMPARE(Theme::freeName(QStringLiteral("Dracula"), custom), QStringLiteral("Dracula 3"));
        QCOMPARE(Theme::freeName(QStringLiteral("Mine"), custom), QStringLiteral("Mine 2"));
        QCOMPARE(Theme::freeName(QStringLiteral("dracula"), custom), QStringLiteral("dracula"));
    }

    void jsonNeedsAllFourKeys()
    {
        const Theme original = theme(QStringLiteral("Mine"));
        QCOMPARE(themeFromJson(toJson(original)), original);
        // Drops one key at a time from an otherwise valid object, so each of the four is shown to
        // be required by itself. themeFromJson reports this by throwing.
        for (const char *key : {"name", "background", "foreground", "ansi"}) {
            QJsonObject object = toJson(original);
            object.remove(QLatin1String(key));
            QVERIFY_THROWS_EXCEPTION(Json::DecodingError, themeFromJson(object));
        }
        // Equal themes must have equal hashes, or they could not be found again in a QHash or
        // QSet.
        QCOMPARE(qHash(original), qHash(theme(QStringLiteral("Mine"))));
    }

    void rgb_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Channels>("expected");
        // The text is read as one hexadecimal number and its low 24 bits are split into bytes: 28,
        // 2a, 36 are 40, 42, 54. Text that cannot be read gives a default Channels.
        QTest::newRow("282a36") << "282a36" << Channels{40, 42, 54};
        QTest::newRow("upper case") << "FFFFFF" << Channels{255, 255, 255};
        QTest::newRow("hash sign") << "#282a36" << Channels{};
        QTest::newRow("empty") << "" << Channels{};
        QTest::newRow("bits above 23 ignored") << "ff282a36" << Channels{40, 42, 54};
        // Read as the number 000fff, not expanded to ffffff as a style sheet would do.
        QTest::newRow("short") << "fff" << Channels{0, 15, 255};
        QTest::newRow("leading plus") << "+ff0000" << Channels{255, 0, 0};
        QTest::newRow("plus alone") << "+" << Channels{};
        QTest::newRow("minus") << "-1" << Channels{};
        // The limit is on the value and not on the number of digits: these 14 digits fit into 32
        // bits. The next row needs 33 bits and is refused instead of being cut down to ffffff.
        QTest::newRow("leading zeros") << "00000000ff8000" << Channels{255, 128, 0};
        QTest::newRow("over 32 bits") << "1ffffffff" << Channels{};
        QTest::newRow("not hexadecimal") << "zz0000" << Channels{};
        QTest::newRow("space inside") << "28 2a36" << Channels{};
        QTest::newRow("trailing space") << "282a36 " << Channels{};
        QTest::newRow("0x prefix") << "0x282a36" << Channels{};
        // These count as digits in Unicode, so a check with QChar::isDigit would let them through.
        QTest::newRow("full-width digits") << QStringLiteral("\uff11\uff12") << Channels{};
    }

    void rgb()
    {
        QFETCH(QString, text);
        QFETCH(Channels, expected);
        QCOMPARE(Colors::rgb(text), expected);
    }

    void hexString_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("expected");
        QTest::newRow("red") << QColor::fromRgbF(1, 0, 0) << "ff0000";
        // 0.5 * 255 is 127.5, which becomes 128 or 80 in hexadecimal. In the extended row, 0.25
        // gives 63.75 and so 40, and 0.75 gives 191.25 and so bf.
        QTest::newRow("halves round up") << QColor::fromRgbF(0.5, 0.5, 0.5) << "808080";
        QTest::newRow("eight-bit colour") << QColor(40, 42, 54) << "282a36";
        QTest::newRow("from HSV") << QColor::fromHsv(0, 0, 255) << "ffffff";
        QTest::newRow("extended, halves")
            << QColor::fromRgbF(0.5, 0.25, 0.75).toExtendedRgb() << "8040bf";
        // QColor keeps components outside 0...1 in its extended format, so the limiting has to
        // happen during the conversion: 1.5 ends as ff and -0.25 as 00.
        QTest::newRow("extended, beyond 0...1") << QColor::fromRgbF(1.5f, -0.25f, 0.5f) << "ff0080";
        // An invalid colour still gives six digits, here black.
        QTest::newRow("invalid") << QColor() << "000000";
    }

    void hexString()
    {
        QFETCH(QColor, color);
        QFETCH(QString, expected);
        QCOMPARE(Colors::hexString(color), expected);
        // Goes back through Colors::rgb and expects the same text, so the two conversions are
        // inverse for these values.
        QCOMPARE(Colors::hexString(QColor::fromRgb(Colors::rgb(expected).red,
                                                   Colors::rgb(expected).green,
                                                   Colors::rgb(expected).blue)),
                 expected);
    }

    void readsITermColors()
    {
        // The name comes from the caller; the property list supplies just the colours.
        const auto read = Theme::fromITerm(plist(entries()), QStringLiteral("Imported"));
        QVERIFY(read);
        QCOMPARE(*read, (Theme{QStringLiteral("Imported"), QStringLiteral("282a36"),
                               QStringLiteral("f8f8f2"), expectedPalette()}));
    }

    // In the huge P3 row blue ends as ff although its own component is 0: the conversion subtracts
    // a share of the hugely negative green from it, which makes it positive. Limiting the
    // components before the conversion would lose that and give 00.
    void readsColorSpaces_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sRGB") << color(0.5, 0.25, 0.75) << "8040bf";
        // Display P3 (0.5, 0.25, 0.75) is sRGB (137.1, 59.2, 198.2).
        QTest::newRow("P3") << color(0.5, 0.25, 0.75, "P3") << "893bc6";
        // Pure P3 green lies outside sRGB: red and blue come out below 0 and green above 1, so
        // each is limited.
        QTest::newRow("P3 beyond sRGB is clamped") << color(0, 1, 0, "P3") << "00ff00";
        // Calibrated RGB has gamma 1.8: grey 0.5 is sRGB 145.9.
        QTest::newRow("no colour space") << color(0.5, 0.5, 0.5, nullptr) << "929292";
        // A name the reader does not know is treated like an absent one. 145.9 rounds to 146,
        // which is 92 in hexadecimal.
        QTest::newRow("unknown colour space") << color(0.5, 0.5, 0.5, "Calibrated") << "929292";
        QTest::newRow("colour space not text")
            << color(0.5, 0.5, 0.5, nullptr, "<key>Color Space</key><integer>1</integer>")
            << "929292";
        // 1 stays 1 under any gamma, so white must come out without a rounding loss.
        QTest::newRow("calibrated white stays white") << color(1, 1, 1, nullptr) << "ffffff";
        QTest::newRow("components beyond 0...1") << color(1.5, -0.5, 0.5) << "ff0080";
        // Converted (P3 mixes the channels), then each limited to 0...1.
        QTest::newRow("huge P3 components") << color(1e300, -1e300, 0, "P3") << "ff00ff";
        // Whole numbers may be written as integer elements. This dictionary also lacks an alpha,
        // which is therefore not required.
        QTest::newRow("integer components")
            << QByteArray("<dict><key>Red Component</key><integer>1</integer>"
                          "<key>Green Component</key><integer>0</integer>"
                          "<key>Blue Component</key><real>1</real>"
                          "<key>Color Space</key><string>sRGB</string></dict>")
            << "ff00ff";
    }

    void readsColorSpaces()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, expected);
        // Replaces the background alone. Comparing the palette afterwards shows that the colour
        // space of one entry does not affect the others.
        auto map = entries();
        map.insert("Background Color", entry);
        const auto read = Theme::fromITerm(plist(map), QStringLiteral("x"));
        QVERIFY(read);
        QCOMPARE(read->background, expected);
        QCOMPARE(read->ansi, expectedPalette());
    }

    void unreadableITermColorsGiveNoTheme_data()
    {
        QTest::addColumn<QByteArray>("data");
        // Both helpers start from a complete, readable file and alter a single entry, so that
        // entry is the reason for the refusal.
        const auto without = [](const QByteArray &key) {
            auto map = entries();
            map.remove(key);
            return plist(map);
        };
        const auto with = [](const QByteArray &key, const QByteArray &value) {
            auto map = entries();
            map.insert(key, value);
            return plist(map);
        };
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a property list") << QByteArray("Ansi 0 Color = red\n");
        QTest::newRow("JSON") << QByteArray(R"({"Background Color":{}})");
        QTest::newRow("binary property list") << QByteArray("bplist00\xd0\x08", 10);
        // A complete file has 19 dictionaries of more than 200 bytes each, so 900 bytes end among
        // the first few of them, long before the closing tags.
        QTest::newRow("cut off") << plist(entries()).left(900);
        QTest::newRow("top level is an array")
            << QByteArray("<plist version=\"1.0\"><array><string>x</string></array></plist>");
        QTest::newRow("not a plist element") << QByteArray("<dict></dict>");
        // All 16 palette entries are required here, unlike in the list stored in the settings.
        QTest::newRow("only 15 palette entries") << without("Ansi 15 Color");
        QTest::newRow("no background") << without("Background Color");
        QTest::newRow("no foreground") << without("Foreground Color");
        QTest::newRow("palette entry not a dictionary")
            << with("Ansi 3 Color", "<string>ff0000</string>");
        QTest::newRow("a component missing")
            << with("Ansi 3 Color", "<dict><key>Red Component</key><real>1</real>"
                                    "<key>Green Component</key><real>1</real></dict>");
        QTest::newRow("a component as text")
            << with("Ansi 3 Color", "<dict><key>Red Component</key><string>1</string>"
                                    "<key>Green Component</key><real>1</real>"
                                    "<key>Blue Component</key><real>1</real></dict>");
        // Not a number and infinity make the whole file unreadable, whereas a finite value out of
        // range, even 1e300, is limited to 0...1.
        QTest::newRow("not a number") << with("Background Color", color(qQNaN(), 0, 0));
        QTest::newRow("infinite") << with("Foreground Color", color(qInf(), 0, 0));
        QTest::newRow("unreadable real")
            << with("Ansi 0 Color", "<dict><key>Red Component</key><real>one</real></dict>");
        QTest::newRow("key without a value")
            << QByteArray("<plist><dict><key>Background Color</key></dict></plist>");
        QTest::newRow("value without a key")
            << QByteArray("<plist><dict><string>x</string></dict></plist>");
        QTest::newRow("unknown element") << with("Ansi 0 Color", "<colour/>");
        // The nesting sits under a key that no colour uses, so the parser itself has to refuse it.
        // Following 100000 levels by recursion could exhaust the stack and crash instead of
        // returning no theme.
        QTest::newRow("nested far too deep")
            << with("Extra", QByteArray("<array>").repeated(100000) +
                                 QByteArray("</array>").repeated(100000));
        // The part before the extra tag is a complete, valid document, so the reader has to check
        // what follows the end as well.
        QTest::newRow("trailing garbage") << plist(entries()) + "<dict>";
    }

    void unreadableITermColorsGiveNoTheme()
    {
        QFETCH(QByteArray, data);
        // Failure is an empty optional: neither an exception nor a half-filled theme.
        QCOMPARE(Theme::fromITerm(data, QStringLiteral("x")), std::nullopt);
    }

    void toleratesOtherPropertyListValues()
    {
        // Covers the property list types that a theme has no use for; they must be parsed and
        // passed over without spoiling the colours beside them.
        auto map = entries();
        map.insert("Extra", "<array><true/><false/><integer>-3</integer>"
                            "<data>aGVsbG8=</data><date>2024-01-02T03:04:05Z</date>"
                            "<dict><key>k</key><array/></dict></array>");
        // A text in place of a dictionary is refused for entries 0 to 15. Number 16 lies outside
        // the palette, so it is ignored.
        map.insert("Ansi 16 Color", "<string>beyond the palette</string>");
        const auto read = Theme::fromITerm(plist(map), QStringLiteral("x"));
        QVERIFY(read);
        QCOMPARE(read->ansi, expectedPalette());
    }
};

// The GUI-less application is enough because QColor needs no display. The include below supplies
// the meta-object code of the class defined in this source file.
QTEST_GUILESS_MAIN(TestTheme)
#include "tst_theme.moc"
