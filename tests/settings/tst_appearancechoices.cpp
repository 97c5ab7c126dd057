/*
 * Checks the functions that turn stored appearance values into shown text, next step values,
 * slider positions and choice lists, without any widget. Each function with several cases reads
 * its rows from a matching _data() slot, which Qt Test calls first and whose column names QFETCH
 * repeats. The rows concentrate on the edges: fractions, values outside the range, infinity and
 * not-a-number.
 */
#include "TempSettings.h"
#include "model/Theme.h"
#include "platform/Defaults.h"
#include "settings/AppearanceChoices.h"

#include <QTest>
#include <cmath>
#include <limits>

class TestAppearanceChoices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Fixes the default locale, so results don't depend on the machine's language.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void fontSizeText_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("default") << 13.0 << "13 pt";
        QTest::newRow("a fraction is cut") << 13.5 << "13 pt";
        // The size is cut, not rounded: 13.99 still shows 13. Values that aren't finite show 13
        // too.
        QTest::newRow("just below the next") << 13.99 << "13 pt";
        QTest::newRow("large, no grouping") << 12345.0 << "12345 pt";
        QTest::newRow("not a number") << std::nan("") << "13 pt";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "13 pt";
    }
    void fontSizeText()
    {
        QFETCH(double, size);
        QFETCH(QString, text);
        QCOMPARE(AppearanceChoices::fontSizeText(size), text);
    }

    void steps_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("next");
        QTest::newRow("size up keeps the fraction") << "size" << 13.5 << 1 << 14.5;
        QTest::newRow("size down keeps the fraction") << "size" << 13.5 << -1 << 12.5;
        // A step adds or takes 1, then is held within 9 to 28: 27.5 + 1 = 28.5 gives 28.0.
        QTest::newRow("size stops at 28") << "size" << 27.5 << 1 << 28.0;
        QTest::newRow("size at 28 stays") << "size" << 28.0 << 1 << 28.0;
        QTest::newRow("size stops at 9") << "size" << 9.0 << -1 << 9.0;
        // The limit applies after the step: 40 − 1 = 39 is still too large, so it lands on 28, not
        // on 39.
        QTest::newRow("size above the range comes in") << "size" << 40.0 << -1 << 28.0;
        // Not-a-number is replaced by 13 before the step, hence 13 + 1 = 14.
        QTest::newRow("size not a number starts at 13") << "size" << std::nan("") << 1 << 14.0;
        QTest::newRow("spacing up a tenth") << "spacing" << 1.2 << 1 << 1.3;
        // 1.04 goes to 1.1, not 1.14, so a step leaves a value with one decimal.
        QTest::newRow("spacing rounds to tenths") << "spacing" << 1.04 << 1 << 1.1;
        QTest::newRow("spacing stops at 2") << "spacing" << 1.95 << 1 << 2.0;
        QTest::newRow("spacing stops at 1") << "spacing" << 1.0 << -1 << 1.0;
    }
    void steps()
    {
        QFETCH(QString, what);
        QFETCH(double, value);
        QFETCH(int, direction);
        QFETCH(double, next);
        // Any value of "what" other than "size" steps the line spacing.
        const double stepped = what == QLatin1String("size")
                                   ? AppearanceChoices::stepFontSize(value, direction)
                                   : AppearanceChoices::stepLineSpacing(value, direction);
        // Exactly: a stored 1.3 reads back as the number the user sees.
        QCOMPARE(stepped, next);
    }

    void lineSpacingText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<QString>("text");
        QTest::newRow("one decimal") << "en_US" << 1.0 << "1.0";
        QTest::newRow("rounded") << "en_US" << 1.26 << "1.3";
        QTest::newRow("a decimal comma") << "de_DE" << 1.2 << "1,2";
        QTest::newRow("no grouping") << "en_US" << 1234.5 << "1234.5";
    }
    void lineSpacingText()
    {
        QFETCH(QString, locale);
        QFETCH(double, spacing);
        QFETCH(QString, text);
        QCOMPARE(AppearanceChoices::lineSpacingText(spacing, QLocale(locale)), text);
    }

    // The slider shows 1 − opacity over 0 to 0.6; its left end is exactly 1.0.
    void transparency_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("opacity");
        QTest::newRow("left end") << 0 << 1.0;
        // The position is in hundredths: 1 − 30 / 100 = 0.7, and back again.
        QTest::newRow("middle") << 30 << 0.7;
        QTest::newRow("right end") << 60 << 0.4;
    }
    void transparency()
    {
        QFETCH(int, position);
        QFETCH(double, opacity);
        QCOMPARE(AppearanceChoices::opacityAt(position), opacity);
        QCOMPARE(AppearanceChoices::sliderPosition(opacity), position);
    }

    // Stored opacities the slider can't reach go to the nearest end: 0.1 would be position 90 and
    // stops at 60, 1.5 would be −50 and stops at 0. Not-a-number counts as opaque.
    void sliderForStoredValues()
    {
        QCOMPARE(AppearanceChoices::sliderPosition(0.1), 60);
        QCOMPARE(AppearanceChoices::sliderPosition(1.5), 0);
        QCOMPARE(AppearanceChoices::sliderPosition(std::nan("")), 0);
    }

    void themesAndFonts()
    {
        TempSettings settings;
        // "Zed" before "Alpha" shows that custom themes keep their stored order after the built-in
        // ones and aren't sorted.
        Theme::setCustom(settings.defaults(), {Theme{QStringLiteral("Zed"), {}, {}, {}},
                                               Theme{QStringLiteral("Alpha"), {}, {}, {}}});
        QCOMPARE(AppearanceChoices::themes(settings.defaults()),
                 (QStringList{"Dracula", "Solarized Dark", "Nord", "Gruvbox", "Retro Groen",
                              "Papier", "Zed", "Alpha"}));
        const QList<Choice<QString>> fonts =
            AppearanceChoices::fonts(QStringLiteral("Mono X"), {QStringLiteral("A Mono")});
        QCOMPARE(fonts, (QList<Choice<QString>>{{"System (Mono X)", ""}, {"A Mono", "A Mono"}}));
    }
};

// Creates only a QCoreApplication, so nothing called from here may need widgets or fonts.
QTEST_GUILESS_MAIN(TestAppearanceChoices)
#include "tst_appearancechoices.moc"
