#include "platform/Shell.h"
#include "platform/Text.h"

#include <QProcess>
#include <QTest>

class TestText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shellQuoted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain path") << "/var/www/a-b_c.d+e:f@g%h,i"
                                    << "/var/www/a-b_c.d+e:f@g%h,i";
        QTest::newRow("empty") << ""
                               << "''";
        QTest::newRow("space") << "/srv/my file"
                               << "'/srv/my file'";
        QTest::newRow("quote") << "it's"
                               << "'it'\\''s'";
        QTest::newRow("command") << "$(rm -rf ~);`x`"
                                 << "'$(rm -rf ~);`x`'";
        QTest::newRow("unicode") << "/srv/ü"
                                 << "'/srv/ü'";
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
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), QStringLiteral("printf %s ") + quoted});
        QVERIFY(shell.waitForFinished(5000));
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
        QCOMPARE(Text::splitBy(QStringLiteral("\na\r\n\u2028b\u0085\fc\n"), Text::isLineBreak),
                 (QStringList{"a", "b", "c"}));
        QCOMPARE(Text::splitBy(QString(), Text::isLineBreak), QStringList());
    }

    void lineBreaks()
    {
        // CR LF is one break; every other break character is one of its own.
        QCOMPARE(QStringLiteral("a\r\nb\rc\n\nd\u2029e").split(Text::lineBreaks()),
                 (QStringList{"a", "b", "c", "", "d", "e"}));
    }
};

QTEST_GUILESS_MAIN(TestText)
#include "tst_text.moc"
