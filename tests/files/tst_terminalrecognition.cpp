/*
 * Checks how a folder and a user name are read from what a terminal shows: the folder it reports,
 * its title and its prompt line. Answers are optionals in which no value and an empty string mean
 * different things, so COMPARE_TEXT looks at presence before content. The _data slots list inputs
 * beside the expected answer, and the slot of the matching name hands each row to one SFTP
 * function. Bytes that are not UTF-8 are written with withBytes() on both sides, as they have to
 * come through unchanged.
 */
#include "files/TerminalRecognition.h"

#include <QTest>
#include <optional>

using Text = std::optional<QString>;
// Test columns travel in a QVariant, so addColumn() and QFETCH need this type known to Qt's
// meta-type system.
Q_DECLARE_METATYPE(Text)

namespace {
// No value at all: as input nothing was reported, as an answer nothing was recognised.
const Text none;
// A prompt without a known user.
const Text empty = QString();
// The literal is read as UTF-8, so "\xc3\xa9" becomes one character. An empty literal gives a
// present, empty text, which is not the same as none.
Text text(const char *value)
{
    return QString::fromUtf8(value);
}
// Server text in which each character from U+0080 to U+00FF stands for that raw byte, as the
// remote text codec keeps a byte that is not UTF-8.
Text withBytes(const char16_t *value)
{
    QString out = QString::fromUtf16(value);
    for (QChar &c : out) {
        // U+00FF becomes U+DCFF, a lone low surrogate. Well-formed text has none, so a kept byte
        // cannot be mistaken for a character; ASCII stays as it is.
        if (c.unicode() >= 0x80 && c.unicode() <= 0xFF)
            c = QChar(char16_t(0xDC00 + c.unicode()));
    }
    return out;
}
} // namespace

// A missing answer and an empty one differ, so the two are compared apart.
#define COMPARE_TEXT(actual, expected)                                                             \
    do {                                                                                           \
        const Text actualText = (actual);                                                          \
        QCOMPARE(actualText.has_value(), (expected).has_value());                                  \
        if (actualText)                                                                            \
            QCOMPARE(*actualText, *(expected));                                                    \
    } while (false)

class TestTerminalRecognition : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The report is tried first and the title only when the report yields no absolute path. A
    // title may also give a folder that starts at the home, "~" or "~/...", which is returned
    // unexpanded.
    void terminalFolder_data()
    {
        QTest::addColumn<Text>("reported");
        QTest::addColumn<Text>("title");
        QTest::addColumn<Text>("folder");
        QTest::newRow("file URL with a host and an escaped space")
            << text("file://web1.example.com/home/deploy/My%20Site") << none
            << text("/home/deploy/My Site");
        QTest::newRow("file URL with an empty host")
            << text("file:///home/deploy/My%20Site") << none << text("/home/deploy/My Site");
        // The two escapes are the two bytes of one character, so they have to be joined as bytes
        // before the UTF-8 is decoded.
        QTest::newRow("escaped UTF-8")
            << text("file:///srv/caf%C3%A9") << none << text("/srv/caf\xc3\xa9");
        QTest::newRow("malformed escape kept as it is")
            << text("file:///srv/100%zz") << none << text("/srv/100%zz");
        QTest::newRow("escape cut short kept as it is")
            << text("file:///srv/a%2") << none << text("/srv/a%2");
        // FF and FE cannot occur in UTF-8. They become U+DCFF and U+DCFE, not replacement
        // characters, so the path keeps its exact bytes.
        QTest::newRow("escapes that are not UTF-8 keep their bytes")
            << text("file:///srv/%FF%FE") << none << withBytes(u"/srv/\xff\xfe");
        // The kept byte has to pass through the decoding that turns the %20 next to it into a
        // space.
        QTest::newRow("a byte that is not UTF-8 beside escapes")
            << withBytes(u"file:///srv/\xff%20x") << none << withBytes(u"/srv/\xff x");
        QTest::newRow("bare absolute path") << text("/var/www") << none << text("/var/www");
        QTest::newRow("the report wins over the title")
            << text("/var/www") << text("deploy@web1:~/elsewhere") << text("/var/www");
        // No slash follows the host, so there is no path; the answer must not become "/".
        QTest::newRow("file URL without a path falls back to the title")
            << text("file://web1") << text("deploy@web1:/etc") << text("/etc");
        QTest::newRow("file URL without a path and no title")
            << text("file://web1") << none << none;
        QTest::newRow("relative report falls back to the title")
            << text("projects") << text("deploy@web1:~") << text("~");
        QTest::newRow("title with a space and a home folder")
            << none << text("deploy@web1: ~/projects") << text("~/projects");
        QTest::newRow("title with an absolute path")
            << none << text("deploy@web1:/var/log") << text("/var/log");
        QTest::newRow("title with the home alone") << none << text("deploy@web1:~") << text("~");
        // Only the blanks at the ends go; the one inside the path belongs to the folder's name.
        QTest::newRow("title trimmed of blanks")
            << none << text(" \tdeploy@web1:~/a b\t ") << text("~/a b");
        QTest::newRow("title showing a running command") << none << text("vim notes.txt") << none;
        QTest::newRow("title with a relative path") << none << text("deploy@web1:projects") << none;
        QTest::newRow("title with something before the user")
            << none << text("(venv) deploy@web1:~") << none;
        // After the tilde only a slash or the end is accepted, so "~other" is not taken for a
        // folder in the user's own home.
        QTest::newRow("title of another user's home") << none << text("deploy@web1:~other") << none;
        QTest::newRow("title with a byte that is not UTF-8")
            << none << withBytes(u"deploy@web\xff:~/caf\xe9") << withBytes(u"~/caf\xe9");
        // A line break rules out the whole title; it is not cut down to "~/a".
        QTest::newRow("title with a second line")
            << none << text("deploy@web1:~/a\nrm -rf ~") << none;
        QTest::newRow("nothing") << none << none << none;
    }
    void terminalFolder()
    {
        QFETCH(Text, reported);
        QFETCH(Text, title);
        QFETCH(Text, folder);
        COMPARE_TEXT(SFTP::terminalFolder(reported, title), folder);
    }

    void terminalUser_data()
    {
        QTest::addColumn<Text>("title");
        QTest::addColumn<Text>("user");
        QTest::newRow("blanks around") << text("  deploy@web1:~/x\t") << text("deploy");
        QTest::newRow("absolute path") << text("root@db1:/etc") << text("root");
        QTest::newRow("bytes that are not UTF-8")
            << withBytes(u"d\xe9ploy@web\xff:~") << withBytes(u"d\xe9ploy");
        QTest::newRow("a host name alone") << text("web1") << none;
        // A title needs the colon after the host, while a prompt such as "[deploy@web1 ~]$" does
        // without it.
        QTest::newRow("no colon after the host") << text("deploy@web1 ~") << none;
        QTest::newRow("something before the user") << text("(venv) deploy@web1:~") << none;
        // An empty title names no user and gives none, not the empty text that promptUser() uses
        // for an unknown one.
        QTest::newRow("empty") << text("") << none;
        QTest::newRow("no title") << none << none;
    }
    void terminalUser()
    {
        QFETCH(Text, title);
        QFETCH(Text, user);
        COMPARE_TEXT(SFTP::terminalUser(title), user);
    }

    // There are three kinds of answer: a name, the empty text for a prompt that names no usable
    // user, and none for a line that is not a prompt.
    void promptUser_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<Text>("user");
        QTest::newRow("bracketed") << QStringLiteral("[deploy@web1 ~]$ ") << text("deploy");
        QTest::newRow("user@host:folder") << QStringLiteral("deploy@web1:~/src$") << text("deploy");
        QTest::newRow("zsh") << QStringLiteral("  _svc.deploy-1@web1 ~ %") << text("_svc.deploy-1");
        QTest::newRow("root with a user") << QStringLiteral("root@db1:/etc# ") << text("root");
        QTest::newRow("host with a byte that is not UTF-8")
            << *withBytes(u"[deploy@web\xff ~]$") << text("deploy");
        // The # sign alone marks a root shell, so the user is known without a name.
        QTest::newRow("anonymous #") << QStringLiteral("/ #") << text("root");
        QTest::newRow("shell name and version") << QStringLiteral("sh-5.2$") << empty;
        QTest::newRow("continuation") << QStringLiteral("> ") << empty;
        // The line still counts as a prompt; only the name is refused, so the answer is empty and
        // not none.
        QTest::newRow("user starting with a digit") << QStringLiteral("9lives@web1:~$") << empty;
        QTest::newRow("command line") << QStringLiteral("ls -la") << none;
        // The prompt sign has to end the line, apart from blanks, or typed commands would pass for
        // prompts.
        QTest::newRow("command typed after the prompt")
            << QStringLiteral("deploy@web1:~$ ls") << none;
        QTest::newRow("empty") << QString() << none;
        QTest::newRow("blanks") << QStringLiteral(" \t ") << none;
        // The text up to the colon has 12 characters, so 12 + 107 + 1 is exactly the limit of 120;
        // the next case has one x more.
        QTest::newRow("120 characters")
            << QStringLiteral("deploy@web1:") + QString(107, u'x') + QStringLiteral("$")
            << text("deploy");
        QTest::newRow("121 characters")
            << QStringLiteral("deploy@web1:") + QString(108, u'x') + QStringLiteral("$") << none;
        // These 119 emoji and the $ take 239 UTF-16 units, so the limit has to count whole
        // characters and not QString::size().
        QTest::newRow("120 characters beyond the basic plane")
            << QString(119, u' ').replace(u' ', QStringLiteral("\U0001F600")) + QStringLiteral("$")
            << empty;
        // The three blanks make 123 characters, yet the line passes: blanks at the end do not
        // count towards the limit.
        QTest::newRow("120 characters and blanks")
            << QStringLiteral("deploy@web1:") + QString(107, u'x') + QStringLiteral("$   ")
            << text("deploy");
    }
    void promptUser()
    {
        QFETCH(QString, line);
        QFETCH(Text, user);
        COMPARE_TEXT(SFTP::promptUser(line), user);
    }
};

QTEST_GUILESS_MAIN(TestTerminalRecognition)
#include "tst_terminalrecognition.moc"
