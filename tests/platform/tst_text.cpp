/*
 * Checks small text helpers against tables of input and expected output: shell quoting, trimming,
 * splitting at line breaks, numbers without group separators, and path joining. Two of them are
 * also checked by a round trip: /bin/sh must print a quoted word back as the original text, and a
 * number shown in a locale must read back as the same value.
 */
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "platform/Ungrouped.h"

#include <QLocale>
#include <QProcess>
#include <QTest>

class TestText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shellQuoted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quoted");
        // Every character here is plain to the shell, so the word comes back without quotes.
        QTest::newRow("plain path") << "/var/www/a-b_c.d+e:f@g%h,i"
                                    << "/var/www/a-b_c.d+e:f@g%h,i";
        // Without the quotes an empty word would vanish from the command line and shift the
        // arguments after it.
        QTest::newRow("empty") << ""
                               << "''";
        QTest::newRow("space") << "/srv/my file"
                               << "'/srv/my file'";
        // A single quote can't stand inside single quotes, so the word is closed, an escaped quote
        // is added and the word is opened again: 'it' then \' then 's'.
        QTest::newRow("quote") << "it's"
                               << "'it'\\''s'";
        QTest::newRow("command") << "$(rm -rf ~);`x`"
                                 << "'$(rm -rf ~);`x`'";
        QTest::newRow("unicode") << "/srv/ü"
                                 << "'/srv/ü'";
        // Quotes would not help here: a program sees the same leading dash with or without them.
        QTest::newRow("option-like") << "-rf"
                                     << "-rf";
        QTest::newRow("line break") << "a\nb"
                                    << "'a\nb'";
    }
    void shellQuoted()
    {
        QFETCH(QString, text);
        QFETCH(QString, quoted);
        QCOMPARE(Shell::quoted(text), quoted);
        // What the shell makes of the word is the text itself.
        QProcess shell;
        // printf %s adds no line break of its own, so the output can be compared exactly, even for
        // "a\nb".
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), QStringLiteral("printf %s ") + quoted});
        QVERIFY(shell.waitForFinished(QuillmereTryMs));
        QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()), text);
    }

    void trimmedBlanks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("spaces and tabs") << " \t a b \t"
                                         << "a b";
        QTest::newRow("no-break space") << "\u00a0x\u2003"
                                        << "x";
        // Line breaks are not blanks, so trimming stops at once on both sides and the inner spaces
        // stay too.
        QTest::newRow("line breaks stay") << "\n x \n"
                                          << "\n x \n";
        QTest::newRow("only blanks") << " \t "
                                     << "";
    }
    void trimmedBlanks()
    {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        QCOMPARE(Text::trimmedBlanks(text), trimmed);
    }

    void splitBy()
    {
        // Empty pieces are dropped: the CR, LF and U+2028 between a and b leave nothing behind,
        // nor do the breaks at either end.
        QCOMPARE(Text::splitBy(QStringLiteral("\na\r\n\u2028b\u0085\fc\n"), Text::isLineBreak),
                 (QStringList{"a", "b", "c"}));
        // Empty text gives an empty list, not a list holding one empty string.
        QCOMPARE(Text::splitBy(QString(), Text::isLineBreak), QStringList());
    }

    // Unlike with splitBy(), empty pieces are kept here: the two line feeds after c leave one
    // between c and d.
    void lineBreaks()
    {
        // CR LF is one break; every other break character is one of its own.
        QCOMPARE(QStringLiteral("a\r\nb\rc\n\nd\u2029e").split(Text::lineBreaks()),
                 (QStringList{"a", "b", "c", "", "d", "e"}));
    }
    void ungroupedText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<qint64>("whole");
        QTest::addColumn<QString>("wholeText");
        QTest::addColumn<QString>("decimalText");
        QTest::newRow("English") << "en_US" << qint64(1234567) << "1234567"
                                 << "1234.5";
        QTest::newRow("German") << "de_DE" << qint64(-65536) << "-65536"
                                << "1234,5";
        // Digits and decimal sign both follow the locale; only the grouping is left out.
        QTest::newRow("Arabic digits") << "ar_EG" << qint64(22) << "٢٢"
                                       << "١٢٣٤٫٥";
    }
    void ungroupedText()
    {
        QFETCH(QString, locale);
        QFETCH(qint64, whole);
        QFETCH(QString, wholeText);
        QFETCH(QString, decimalText);
        const QLocale shown(locale);
        QCOMPARE(Ungrouped::text(whole, shown), wholeText);
        QCOMPARE(Ungrouped::text(1234.5, 1, shown), decimalText);
        // What is shown reads back as the same number.
        QCOMPARE(Ungrouped::number(wholeText, shown), std::optional<qint64>(whole));
    }
    void ungroupedNumber_data()
    {
        QTest::addColumn<QString>("typed");
        // An optional without a value means the text is refused.
        QTest::addColumn<std::optional<qint64>>("number");
        QTest::newRow("plain") << "8080" << std::optional<qint64>(8080);
        QTest::newRow("negative") << "-3" << std::optional<qint64>(-3);
        // Refused even though the comma is the English group separator.
        QTest::newRow("grouped") << "1,024" << std::optional<qint64>();
        // A fraction is refused, not rounded or cut to a whole number.
        QTest::newRow("fraction") << "1.5" << std::optional<qint64>();
        QTest::newRow("word") << "port" << std::optional<qint64>();
        QTest::newRow("empty") << "" << std::optional<qint64>();
    }
    void ungroupedNumber()
    {
        QFETCH(QString, typed);
        QFETCH(std::optional<qint64>, number);
        // A fixed locale keeps the result independent of the machine's settings.
        QCOMPARE(Ungrouped::number(typed, QLocale(QLocale::English)), number);
    }

    void pathJoined_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("path");
        QTest::newRow("folder") << QStringLiteral("/srv/www") << QStringLiteral("/srv/www/a.txt");
        QTest::newRow("folder with a slash")
            << QStringLiteral("/srv/www/") << QStringLiteral("/srv/www/a.txt");
        // The root already ends in a slash, so adding another would give "//a.txt".
        QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("/a.txt");
    }
    void pathJoined()
    {
        QFETCH(QString, folder);
        QFETCH(QString, path);
        QCOMPARE(Paths::joined(folder, QStringLiteral("a.txt")), path);
    }
};

QTEST_GUILESS_MAIN(TestText)
#include "tst_text.moc"
