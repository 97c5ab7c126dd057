/*
 * Checks the wording that ClashQuestion::of() makes from the names already taken and the number of
 * files inside folders that would be overwritten. Each data row gives these two inputs with the
 * message and the informative text expected for them, while the button texts are the same for all
 * rows. The language has to be installed before the first row runs, since the plural forms depend
 * on it.
 */
#include "TempSettings.h"
#include "kit/AppLanguage.h"
#include "transfers/ClashQuestion.h"

#include <QTest>

// The texts of the question about names already taken, in English as the application shows
// them (its English plural forms installed).
class TestClashQuestion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TempSettings settings;
        // The settings end with this function, so the rows rely only on what the installation
        // leaves in place.
        AppLanguage::install(settings.defaults());
    }

    void texts_data()
    {
        QTest::addColumn<QStringList>("clashes");
        QTest::addColumn<qint64>("inside");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("informativeText");
        // Shared by the rows with nothing inside, where the text mentions no count.
        const QString none = QStringLiteral(
            "An item with the same name is already in this folder. Replacing it can't be undone.");
        QTest::newRow("one file") << QStringList{QStringLiteral("notes.txt")} << qint64(0)
                                  << QStringLiteral("Replace “notes.txt” on the server?") << none;
        // The count of clashes alone chooses the message, the inside count alone the rest.
        QTest::newRow("two files, none inside")
            << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")} << qint64(0)
            << QStringLiteral("Replace 2 items on the server?") << none;
        // A count of one is written as a word, with "has" and "it" to match; the rows with 2 and 3
        // use the digit, "have" and "them".
        QTest::newRow("one folder, one file inside")
            << QStringList{QStringLiteral("site")} << qint64(1)
            << QStringLiteral("Replace “site” on the server?")
            << QStringLiteral("Items with the same names are already in this folder, and one file "
                              "inside the folders has the same name as yours. Replace overwrites "
                              "it; Skip Existing only adds what isn't there yet. Replacing can't "
                              "be undone.");
        QTest::newRow("one folder, three files inside")
            << QStringList{QStringLiteral("site")} << qint64(3)
            << QStringLiteral("Replace “site” on the server?")
            << QStringLiteral("Items with the same names are already in this folder, and 3 files "
                              "inside the folders have the same name as yours. Replace overwrites "
                              "them; Skip Existing only adds what isn't there yet. Replacing "
                              "can't be undone.");
        // Two different counts show which goes where: 3 into the message, 2 into the informative
        // text.
        QTest::newRow("three items, two files inside")
            << QStringList{QStringLiteral("site"), QStringLiteral("app"), QStringLiteral("x")}
            << qint64(2) << QStringLiteral("Replace 3 items on the server?")
            << QStringLiteral("Items with the same names are already in this folder, and 2 files "
                              "inside the folders have the same name as yours. Replace overwrites "
                              "them; Skip Existing only adds what isn't there yet. Replacing "
                              "can't be undone.");
        // A name is text from outside: a byte that is not UTF-8 shows as U+FFFD, and a "%2" in
        // it stays as it is.
        QTest::newRow("a name with a byte that is not UTF-8 and a %2")
            << QStringList{QStringLiteral("caf") + QChar(0xDCE9) + QStringLiteral(" %2")}
            << qint64(0) << QStringLiteral("Replace “caf\uFFFD %2” on the server?") << none;
    }
    // In the last row the name holds U+DCE9, half of a surrogate pair and no character by itself,
    // so U+FFFD must replace it. Its "%2" would be taken for a placeholder if another argument
    // were filled in after the name.
    void texts()
    {
        QFETCH(QStringList, clashes);
        QFETCH(qint64, inside);
        QFETCH(QString, message);
        QFETCH(QString, informativeText);
        const ClashQuestion question = ClashQuestion::of(clashes, inside);
        QCOMPARE(question.message, message);
        QCOMPARE(question.informativeText, informativeText);
        // These stay the same whatever the counts are, so they need no column.
        QCOMPARE(question.replace, QStringLiteral("Replace"));
        QCOMPARE(question.cancel, QStringLiteral("Cancel"));
        QCOMPARE(question.skip, QStringLiteral("Skip Existing"));
    }
};

QTEST_GUILESS_MAIN(TestClashQuestion)
#include "tst_clashquestion.moc"
