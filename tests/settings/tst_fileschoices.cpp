/*
 * Checks the rules behind the file settings without building a widget: how speed limit text is
 * parsed, shown and stored, when the download folder row appears, and which transfer counts are
 * offered. Qt Test runs each data-driven slot once for each row of its _data partner. The tests
 * that need settings build a TempSettings of their own, put raw values into it and hand its
 * defaults() to FilesChoices, so no row sees what another stored.
 */
#include "TempSettings.h"
#include "files/FilesSettings.h"
#include "platform/Defaults.h"
#include "settings/FilesChoices.h"
#include "transfers/TransferSettings.h"

#include <QTest>

using Edit = FilesChoices::SpeedLimitEdit;
// Makes the type known to Qt's meta-type system, through which addColumn and QFETCH carry the
// "edit" column.
Q_DECLARE_METATYPE(Edit)

class TestFilesChoices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Three outcomes are told apart: Remove for empty or blank text, Store with a number, and a
    // default Edit{} for text that is refused. In speedLimitField, refused text such as "abc"
    // leaves the stored value as it was.
    void parseSpeedLimit_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Edit>("edit");
        QTest::newRow("empty removes") << "en_US"
                                       << "" << Edit{Edit::Remove, 0};
        QTest::newRow("blank removes") << "en_US"
                                       << "  " << Edit{Edit::Remove, 0};
        QTest::newRow("a number") << "en_US"
                                  << "500" << Edit{Edit::Store, 500};
        QTest::newRow("zero") << "en_US"
                              << "0" << Edit{Edit::Store, 0};
        // The upper bound is 2^60 - 1 = 1152921504606846975, and the next row is one more and
        // refused. The cast to qint64 comes before the shift because shifting a 32-bit int by 60
        // is undefined.
        QTest::newRow("largest") << "en_US"
                                 << "1152921504606846975"
                                 << Edit{Edit::Store, (qint64(1) << 60) - 1};
        QTest::newRow("2^60") << "en_US"
                              << "1152921504606846976" << Edit{};
        // This is above 2^64 - 1 = 18446744073709551615, so converting it to 64 bits fails by
        // itself, while 2^60 converts and is refused for its size.
        QTest::newRow("beyond 64 bits") << "en_US"
                                        << "99999999999999999999" << Edit{};
        QTest::newRow("grouped") << "en_US"
                                 << "1,000" << Edit{};
        QTest::newRow("a fraction") << "en_US"
                                    << "1.5" << Edit{};
        QTest::newRow("letters") << "en_US"
                                 << "12a" << Edit{};
        // In German the dot groups thousands, so this is the counterpart of "1,000" in English:
        // grouping is refused in both rather than read as 1000 or as a fraction.
        QTest::newRow("grouped in German") << "de_DE"
                                           << "1.000" << Edit{};
        QTest::newRow("German digits") << "de_DE"
                                       << "2500" << Edit{Edit::Store, 2500};
    }
    void parseSpeedLimit()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(Edit, edit);
        QCOMPARE(FilesChoices::parseSpeedLimit(text, QLocale(locale)), edit);
    }

    // What the field shows for what is stored, and what typing leaves stored.
    void speedLimitField_data()
    {
        // An invalid QVariant in "stored" or "after" stands for a key that isn't stored at all.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("after");
        QTest::newRow("nothing") << QVariant() << ""
                                 << "500" << QVariant("500");
        QTest::newRow("clearing removes") << QVariant("500") << "500"
                                          << "" << QVariant();
        QTest::newRow("no grouping") << QVariant("1234567") << "1234567"
                                     << "12" << QVariant("12");
        // An empty field doesn't prove that nothing is stored: "fast" is shown as empty text and
        // is still there after "abc" is refused.
        QTest::newRow("not a number shows None and is kept") << QVariant("fast") << ""
                                                             << "abc" << QVariant("fast");
        QTest::newRow("too large is not stored") << QVariant("10") << "10"
                                                 << "1152921504606846976" << QVariant("10");
    }
    void speedLimitField()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QVariant, after);
        TempSettings settings(TempSettings::ProductDefaults);
        if (stored.isValid())
            settings->set(Settings::FilesSpeedLimit.key, stored);
        // The locale is passed explicitly, so the result doesn't depend on the machine's language.
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        QCOMPARE(FilesChoices::speedLimitText(settings.defaults(), english), shown);
        FilesChoices::editSpeedLimit(settings.defaults(), typed, english);
        const QVariant now = settings.reopen().object(Settings::FilesSpeedLimit);
        // Validity is compared first because an invalid QVariant also gives an empty string, which
        // would pass for a stored empty text. The values are then compared as text, so a number
        // 500 and a text "500" count as the same.
        QCOMPARE(now.isValid(), after.isValid());
        if (after.isValid())
            QCOMPARE(now.toString(), after.toString());
    }

    // The row is hidden when both hold: every download asks where to go, and the local list is
    // off.
    void folderRow_data()
    {
        QTest::addColumn<bool>("askWhere");
        QTest::addColumn<QVariant>("local");
        QTest::addColumn<bool>("shown");
        QTest::newRow("not asking") << false << QVariant("off") << true;
        QTest::newRow("asking, beside") << true << QVariant("side") << true;
        QTest::newRow("asking, above") << true << QVariant("above") << true;
        QTest::newRow("asking, not shown") << true << QVariant("off") << false;
        QTest::newRow("asking, unknown counts as off") << true << QVariant("bogus") << false;
        // A missing value differs from an unknown one: "bogus" counts as off and hides the row,
        // while with no value the row stays.
        QTest::newRow("asking, nothing stored") << true << QVariant() << true;
    }
    void folderRow()
    {
        QFETCH(bool, askWhere);
        QFETCH(QVariant, local);
        QFETCH(bool, shown);
        TempSettings settings(TempSettings::ProductDefaults);
        settings->set(Settings::FilesAskWhere, askWhere);
        // Stored through the raw key, so that a text such as "bogus", which is no valid choice,
        // can be written too.
        if (local.isValid())
            settings->set(Settings::FilesLocal.key, local);
        QCOMPARE(FilesChoices::folderRowShown(settings.defaults()), shown);
    }

    void simultaneousIsOneToSix()
    {
        QList<qint64> values;
        QStringList labels;
        for (const Choice<qint64> &row : FilesChoices::simultaneous()) {
            values.append(row.value);
            labels.append(row.label);
        }
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into more macro arguments.
        QCOMPARE(values, (QList<qint64>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(labels, (QStringList{"1", "2", "3", "4", "5", "6"}));
    }
};

QTEST_GUILESS_MAIN(TestFilesChoices)
#include "tst_fileschoices.moc"
