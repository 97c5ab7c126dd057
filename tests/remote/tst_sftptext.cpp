/*
 * Pins down, row by row, the text handling around sftp: reading its output, writing names and
 * paths for it, naming temporaries and copies, and turning permission bits into text and back.
 * Nearly every check is a pair: a `_data` slot fills a table of inputs and expected answers, and
 * the slot of the same name fetches each row by column name and compares. Expected answers that
 * may be missing travel as optionals, so "nothing to read" stays distinct from an empty string or
 * a zero. Most rows are plain strings; the recorded meter is read from Qt resources, and the check
 * for a free name creates real files and links in a temporary folder.
 */
#include "model/Host.h"
#include "remote/RemoteText.h"
#include "remote/SFTPText.h"
#include "remote/TempName.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using Text = std::optional<QString>;
using Bits = std::optional<int>;
using Progress = std::optional<SFTP::Progress>;
// Table cells pass through Qt's metatype system, so each optional used as a column type is
// declared to it here, under its alias.
Q_DECLARE_METATYPE(Text)
Q_DECLARE_METATYPE(Bits)
Q_DECLARE_METATYPE(Progress)

namespace {
// Holds no value at all, unlike text(""), which holds an empty string; the two compare as
// different.
const Text none;
Text text(const char *value)
{
    // The literal's bytes are read as UTF-8, and the returned string becomes a filled optional,
    // even when it is empty.
    return QString::fromUtf8(value);
}

// A meter's reading; transferred in bytes.
Progress meter(double fraction, const char *file, std::optional<double> speed, Text timeLeft,
               std::optional<qint64> transferred)
{
    // The result is a filled optional even when the fraction is 0; a row that expects no reading
    // uses Progress() instead.
    SFTP::Progress progress;
    progress.fraction = fraction;
    progress.file = QString::fromUtf8(file);
    progress.bytesPerSecond = speed;
    progress.timeLeft = timeLeft;
    progress.transferred = transferred;
    return progress;
}

// Units step by 1024, as the expected speeds do: 1.5MB/s is 1.5 * 1024 * 1024 = 1572864 bytes per
// second.
constexpr qint64 KB = 1024;
constexpr qint64 MB = 1024 * KB;
} // namespace

namespace QTest {
// QCOMPARE calls these specialisations to print both sides of a mismatch. Qt Test releases the
// returned text with delete[], so each one has to return a fresh copy from qstrdup, also for a
// constant such as "nothing".
template <> char *toString(const Progress &progress)
{
    if (!progress)
        return qstrdup("nothing");
    const SFTP::Progress &p = *progress;
    return qstrdup(QStringLiteral("%1 [%2] %3 %4 %5")
                       .arg(p.fraction)
                       .arg(p.file)
                       .arg(p.bytesPerSecond ? QString::number(*p.bytesPerSecond, 'f', 1)
                                             : QStringLiteral("-"))
                       .arg(p.timeLeft.value_or(QStringLiteral("-")))
                       .arg(p.transferred ? QString::number(*p.transferred) : QStringLiteral("-"))
                       .toUtf8()
                       .constData());
}
template <> char *toString(const Text &value)
{
    // The brackets make blanks at either end visible in a failure message and tell an empty
    // string, "[]", from no value. The temporary byte array lives until the end of the full
    // expression, so qstrdup copies it in time.
    return qstrdup(value ? ("[" + value->toUtf8() + "]").constData() : "nothing");
}
template <> char *toString(const Bits &value)
{
    // Printed in octal to match how the rows are written: Bits(02755) shows as 2755.
    return qstrdup(value ? QByteArray::number(*value, 8).constData() : "nothing");
}
} // namespace QTest

// Qt Test finds the private slots by name and runs a check once for each row of its table. The
// class has no fields, so a check takes nothing over from the one before it.
class TestSftpText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void progress_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<Progress>("expected");
        // The name's inner blanks stay while the padding before the percentage goes. 45% becomes
        // the fraction 0.45, and 450MB becomes 450 * 1024 * 1024 bytes.
        QTest::newRow("name with spaces, MB speed, time left")
            << "my big file.iso                                45%  450MB   1.5MB/s   00:12 ETA"
            << meter(0.45, "my big file.iso", 1572864.0, text("00:12"), 450 * MB);
        // Dashes empty only the time left; the fraction, speed and amount are still expected.
        QTest::newRow("dashes for the time left")
            << "notes.txt                                       3%  512KB   1.5MB/s   --:-- ETA"
            << meter(0.03, "notes.txt", 1572864.0, none, 512 * KB);
        // The redraws are parted by a bare CR within one line of output. The reading has to be the
        // last one, 30% at 30.0KB/s, which is 30 * 1024 = 30720.
        QTest::newRow("several redraws: the last one counts")
            << "a.bin    10%  100KB  10.0KB/s   00:09 ETA\ra.bin    20%  200KB  20.0KB/s   "
               "00:04 ETA\ra.bin    30%  300KB  30.0KB/s   00:02 ETA"
            << meter(0.3, "a.bin", 30720.0, text("00:02"), 300 * KB);
        // A complete line after the meter must not hide it. The failure table feeds in the same
        // output and expects the error line instead.
        QTest::newRow("an error line after the meter")
            << "Progress meter enabled\r\nsftp> put /tmp/a.bin /srv/a.bin\r\na.bin   50%  500KB  "
               "1.0KB/s   00:02 ETA\r\nremote open(\"/srv/a.bin\"): Permission denied\r\r\n"
            << meter(0.5, "a.bin", 1024.0, text("00:02"), 500 * KB);
        // The amount "5" has no unit and counts as 5 bytes.
        QTest::newRow("speed without a unit") << "a.bin   5%  5   512B/s   00:02 ETA"
                                              << meter(0.05, "a.bin", 512.0, text("00:02"), 5);
        QTest::newRow("speed in plain bytes")
            << "a.bin   5%  5   17/s   00:02 ETA" << meter(0.05, "a.bin", 17.0, text("00:02"), 5);
        // 2 * 1024 * 1024 * 1024 = 2147483648, one more than a signed 32-bit integer can hold.
        QTest::newRow("gigabytes per second")
            << "a.bin   5%  5   2GB/s   00:02 ETA"
            << meter(0.05, "a.bin", 2147483648.0, text("00:02"), 5);
        // Three digits are still read as a meter, but the fraction is capped at 1.0; the four
        // digits of "1000%" further down make the line no meter at all.
        QTest::newRow("more than 100 percent") << "a.bin  999%  5   1KB/s   00:02 ETA"
                                               << meter(1.0, "a.bin", 1024.0, text("00:02"), 5);
        // "1.2.3" is not a number, so the speed alone is left empty and the rest of the reading
        // survives.
        QTest::newRow("unreadable speed") << "a.bin  50%  5   1.2.3KB/s   00:02 ETA"
                                          << meter(0.5, "a.bin", std::nullopt, text("00:02"), 5);
        // Without "ETA" the time column is the time spent, so 00:02 must not be reported as time
        // left.
        QTest::newRow("final frame: elapsed time, no ETA")
            << "a.bin   100%  10MB  5.0MB/s   00:02    \r\n"
            << meter(1.0, "a.bin", 5242880.0, none, 10 * MB);
        // The name itself contains a percentage, an amount and a speed. The columns at the end of
        // the line count, 40% and not 12%, and all that stands before them is the name.
        QTest::newRow("a name that looks like a meter")
            << "x 12% 1 1KB/s y   40%  4MB   2.0MB/s   00:03 ETA"
            << meter(0.4, "x 12% 1 1KB/s y", 2097152.0, text("00:03"), 4 * MB);
        // Blanks stand between the amount and the speed here, where a unit could have been; 12 is
        // still 12 bytes.
        QTest::newRow("an amount in bytes, padded")
            << "a.bin    3%   12     1.0KB/s   00:02 ETA"
            << meter(0.03, "a.bin", 1024.0, text("00:02"), 12);
        QTest::newRow("an amount in gigabytes")
            << "a.bin   61%   12GB  64.0MB/s   02:15 ETA"
            << meter(0.61, "a.bin", 64.0 * MB, text("02:15"), 12 * 1024 * MB);
        // 9999999 * 2^60 is far beyond the largest qint64, just under 2^63. The amount is dropped
        // rather than wrapped round or capped.
        QTest::newRow("an amount past what bytes can count")
            << "a.bin   61%   9999999EB  64.0MB/s   02:15 ETA"
            << meter(0.61, "a.bin", 64.0 * MB, text("02:15"), std::nullopt);
        // Progress() is the empty optional, which is not the same answer as a meter standing at
        // 0%.
        QTest::newRow("no meter") << "sftp> get /a /b\r\nFetching /a to /b\r\n" << Progress();
        QTest::newRow("empty") << "" << Progress();
        QTest::newRow("four-digit percentage")
            << "a.bin  1000%  5   1KB/s   00:02 ETA" << Progress();
        // meter() decodes its name as UTF-8, which would replace the byte FF for good. The file is
        // therefore set afterwards through RemoteText::decode, the same way the row's output is
        // made.
        Progress undecodable = meter(0.45, "", 1572864.0, text("00:12"), 450 * MB);
        undecodable->file = RemoteText::decode(QByteArray("caf\xff.txt"));
        QTest::newRow("a name with an undecodable byte")
            << RemoteText::decode(QByteArray("caf\xff.txt   45%  450MB   1.5MB/s   00:12 ETA"))
            << undecodable;
    }
    void progress()
    {
        QFETCH(QString, output);
        QFETCH(Progress, expected);
        QCOMPARE(SFTP::progress(output), expected);
    }

    // Every redraw of a recorded transfer, read as the runner reads its output: the whole
    // output so far, after each redraw.
    void recordedMeter_data()
    {
        QTest::addColumn<QString>("recording");
        QTest::addColumn<QList<Progress>>("redraws");
        // At 87% the meter shows 255KB of 293KB, and 255 / 293 is 0.87. The first redraw has no
        // time left yet, and the last one shows the time spent, so both expect none.
        QTest::newRow("plain name, 200 columns")
            << "plain-200"
            << QList<Progress>{meter(0, "my big file.iso", 0.0, none, 0),
                               meter(0.87, "my big file.iso", 99.7 * 1024, text("00:00"), 255 * KB),
                               meter(1, "my big file.iso", 114.0 * 1024, none, 293 * KB)};
        // Ten accented letters of two bytes each: with ".bin" the name is 14 characters but 24
        // bytes, so counting columns in bytes and in characters gives different results.
        const char *accented = "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9.bin";
        QTest::newRow("accented name, 200 columns")
            << "accented-200"
            << QList<Progress>{meter(0, accented, 0.0, none, 0),
                               meter(0.87, accented, 99.9 * 1024, text("00:00"), 255 * KB),
                               meter(1, accented, 114.3 * 1024, none, 293 * KB)};
        // The redraws hold only the name's first bytes: nothing to read, and nothing wrong.
        QTest::newRow("a name that fills 200 columns")
            << "long-200" << QList<Progress>{Progress(), Progress(), Progress()};
        // One character of the name, the rest of "ETA" cut off.
        QTest::newRow("long name, 36 columns")
            << "long-36"
            << QList<Progress>{meter(0, "\u00e9", 0.0, none, 0),
                               meter(0.87, "\u00e9", 99.7 * 1024, text("00:00"), 255 * KB),
                               meter(1, "\u00e9", 114.2 * 1024, none, 293 * KB)};
    }
    void recordedMeter()
    {
        QFETCH(QString, recording);
        QFETCH(QList<Progress>, redraws);
        QFile file(QStringLiteral(":/meter/meter-%1.out").arg(recording));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray output = file.readAll();
        // Redraws start after the echo of the transfer and end at a CR or the final CR LF.
        const qsizetype first = output.indexOf("got\r\n") + 5;
        // indexOf gives -1 when the echo is missing, which makes `first` 4, and a match at the
        // very start makes it 5. Both are refused, so the loop below starts behind a real echo.
        QVERIFY(first > 5);
        QList<Progress> read;
        for (qsizetype at = output.indexOf('\r', first); at >= 0;
             at = output.indexOf('\r', at + 1)) {
            // A CR counts as the end of a redraw only if text stands right before it; a CR after
            // the echo, after a line feed or after another CR is passed over. For
            // "got\r\nA\rB\r\n" the reads are everything up to A, then everything up to B, each
            // without its closing CR.
            if (at > first && output.at(at - 1) != '\n' && output.at(at - 1) != '\r')
                read.append(SFTP::progress(RemoteText::decode(output.left(at))));
        }
        // Comparing whole lists also checks how many redraws were found, so one that is missed or
        // counted twice fails here.
        QCOMPARE(read, redraws);
    }

    void failure_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<Text>("line");
        // Of the announcement, the echo, the meter and the error, only the error line is wanted,
        // and without the CRs and the line feed behind it.
        QTest::newRow("error after a meter")
            << "Progress meter enabled\r\nsftp> put /tmp/a.bin /srv/a.bin\r\na.bin   50%  500KB  "
               "1.0KB/s   00:02 ETA\r\nremote open(\"/srv/a.bin\"): Permission denied\r\r\n"
            << text("remote open(\"/srv/a.bin\"): Permission denied");
        // The last line that says something wins: the blank lines after it are skipped, and the
        // debug line before it is not reached.
        QTest::newRow("ssh's log: the last meaningful line")
            << "debug1: x\nssh: connect to host 10.0.0.1 port 22: Connection refused\n\n  \t\n"
            << text("ssh: connect to host 10.0.0.1 port 22: Connection refused");
        QTest::newRow("trimmed of blanks") << "  \tCan't ls: \"/x\" not found\t \r\n"
                                           << text("Can't ls: \"/x\" not found");
        // The prompt alone marks an echo, so "sftp>ls" is skipped and the line above it is the
        // answer.
        QTest::newRow("echo without a space is passed over")
            << "Couldn't stat remote file\nsftp>ls\n"
            << text("Couldn't stat remote file");
        // Each line here is sftp's ordinary talk. With nothing else to report the answer is no
        // value, not the last of these lines.
        QTest::newRow("only echoes, meter and announcement")
            << "sftp> progress\r\nProgress meter enabled\r\nsftp> get /a /b\r\na  100%  1  "
               "1KB/s   00:00    \r\n"
            << none;
        // "Retrieving" comes last but only announces the transfer, so the search has to go on
        // upwards to the error.
        QTest::newRow("error before a recursive get's announcement")
            << "sftp> get -r \"/srv/d\" \"/tmp/s\"\r\nremote open(\"/srv/d/x\"): Permission "
               "denied\r\nRetrieving /srv/d\r\n"
            << text("remote open(\"/srv/d/x\"): Permission denied");
        QTest::newRow("nothing") << "" << none;
    }
    void failure()
    {
        QFETCH(QString, output);
        QFETCH(Text, line);
        QCOMPARE(SFTP::failure(output), line);
    }

    void workingDirectory_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<Text>("folder");
        // The reply is the line that follows the echo of pwd; the commands before and after it
        // play no part in the folder's name.
        QTest::newRow("reply after the echo")
            << "sftp> cd \"/srv\"\r\nsftp> pwd\r\nRemote working directory: /srv\r\nsftp> ls "
               "-lan\r\n"
            << text("/srv");
        QTest::newRow("pwd as the last command")
            << "sftp> pwd\r\nRemote working directory: /home/ann\r\n"
            << text("/home/ann");
        // Blanks at the ends belong to the folder's name, and so does a lone CR inside it. Only
        // the CR LF that ends the line is taken off.
        QTest::newRow("untrimmed, with a CR in the name")
            << "sftp> pwd\r\nRemote working directory: /srv/ a\rb \r\n"
            << text("/srv/ a\rb ");
        // Octal escapes turn back into bytes before decoding: \303\251 is C3 A9, which is é; \033
        // is the escape character; \377 is the byte FF, which is not UTF-8 and is kept as U+DCFF.
        QTest::newRow("escapes decoded")
            << "sftp> pwd\r\nRemote working directory: /srv/caf\\303\\251\\033x\\377\r\n"
            << Text(QStringLiteral("/srv/caf\u00e9\u001bx") + QChar(0xDCFF));
        // A listed file name can contain a line break followed by text that looks like a reply.
        // The line is believed only right after the echo of pwd, so /srv stands and /etc is
        // ignored.
        QTest::newRow("a listed name forges a later reply")
            << "sftp> pwd\r\nRemote working directory: /srv\r\nsftp> ls -lan\r\n-rw-r--r--    "
               "? 0 0 0 Mar  4 09:15 x\r\nRemote working directory: /etc\r\n"
            << text("/srv");
        // What follows the reply is "b", not the next echo, so the name must have run on. Giving
        // "/srv/a" would name a different folder, so the answer is no value.
        QTest::newRow("a folder name with a line break")
            << "sftp> pwd\r\nRemote working directory: /srv/a\r\nb\r\nsftp> ls -lan\r\n"
            << none;
        QTest::newRow("no echo") << "Remote working directory: /srv\r\n" << none;
        QTest::newRow("no reply") << "sftp> pwd\r\nCan't pwd\r\n" << none;
    }
    void workingDirectory()
    {
        QFETCH(QString, output);
        QFETCH(Text, folder);
        QCOMPARE(SFTP::workingDirectory(output), folder);
    }

    void escape_data()
    {
        // A path has two written forms, one for commands in general and one for listing; in this
        // table they differ only for braces.
        QTest::addColumn<QString>("path");
        QTest::addColumn<Text>("escaped");
        QTest::addColumn<Text>("forListing");
        QTest::newRow("plain") << "/srv/a b" << text("\"/srv/a b\"") << text("\"/srv/a b\"");
        // The star is written outside the quotes: close them, write \*, open them again. So /a*b
        // becomes "/a"\*"b".
        QTest::newRow("star between letters")
            << "/a*b" << text("\"/a\"\\*\"b\"") << text("\"/a\"\\*\"b\"");
        // Each glob character closes and reopens the quotes by itself, so neighbours such as ? and
        // [ leave an empty pair "" between them.
        QTest::newRow("glob characters") << "/?[x]" << text("\"/\"\\?\"\"\\[\"x\"\\]\"\"")
                                         << text("\"/\"\\?\"\"\\[\"x\"\\]\"\"");
        // A quote and a backslash stay inside the quotes and get a backslash in front.
        QTest::newRow("quote and backslash")
            << "/a\"b\\c" << text("\"/a\\\"b\\\\c\"") << text("\"/a\\\"b\\\\c\"");
        // Only the listing form protects braces, and there a backslash before the opening one is
        // enough.
        QTest::newRow("braces") << "/cb{a,b}" << text("\"/cb{a,b}\"") << text("\"/cb\\{a,b}\"");
        // A path with a character that breaks a line has no written form, so both functions give
        // no value. This covers the Unicode breaks in the rows below as well as CR and LF; a tab
        // is allowed.
        QTest::newRow("carriage return") << "/a\rb" << none << none;
        QTest::newRow("line feed") << "/a\nb" << none << none;
        QTest::newRow("next line") << "/a\u0085b" << none << none;
        QTest::newRow("paragraph separator") << "/a\u2029b" << none << none;
        QTest::newRow("tab stays") << "/a\tb" << text("\"/a\tb\"") << text("\"/a\tb\"");
    }
    void escape()
    {
        QFETCH(QString, path);
        QFETCH(Text, escaped);
        QFETCH(Text, forListing);
        QCOMPARE(SFTP::escape(path), escaped);
        QCOMPARE(SFTP::escapeForListing(path), forListing);
    }

    void rendered_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("printed");
        // Decoding has its own expected column because it doesn't always lead back to the name
        // that was printed.
        QTest::addColumn<QString>("decoded");
        QTest::newRow("plain UTF-8") << "café ü"
                                     << "café ü"
                                     << "café ü";
        // Control characters are printed as a backslash and three octal digits: the escape
        // character 1B is \033 and delete 7F is \177.
        QTest::newRow("escape and delete") << "a\u001bb\u007f"
                                           << "a\\033b\\177"
                                           << "a\u001bb\u007f";
        QTest::newRow("tab, CR, LF raw") << "a\tb\rc\nd"
                                         << "a\tb\rc\nd"
                                         << "a\tb\rc\nd";
        // The escape is made byte by byte: U+0085 is C2 85 in UTF-8 and so appears as \302\205.
        QTest::newRow("next line") << "x\u0085"
                                   << "x\\302\\205"
                                   << "x\u0085";
        QTest::newRow("undecodable byte") << RemoteText::decode(QByteArray("a\xff")) << "a\\377"
                                          << RemoteText::decode(QByteArray("a\xff"));
        // \101 would be the letter A and \011 a tab, both of which are printed as they are. Such
        // digits can only be part of the name, so decoding leaves them alone.
        QTest::newRow("literal backslash and digits sftp never writes") << "a\\101\\011"
                                                                        << "a\\101\\011"
                                                                        << "a\\101\\011";
        // The byte FF and the four typed characters \377 print alike, so the printed text can't
        // tell them apart; decoding settles on the byte.
        QTest::newRow("literal backslash and 377 reads as the byte")
            << "a\\377"
            << "a\\377" << RemoteText::decode(QByteArray("a\xff"));
        // An escape needs three digits, so a backslash with two at the end of the text is left as
        // it stands.
        QTest::newRow("backslash at the end") << "a\\37"
                                              << "a\\37"
                                              << "a\\37";
    }
    void rendered()
    {
        QFETCH(QString, name);
        QFETCH(QString, printed);
        QFETCH(QString, decoded);
        QCOMPARE(SFTP::rendered(name), printed);
        // Decoding starts from the expected print, not from the result above, so each direction is
        // checked by itself.
        QCOMPARE(SFTP::decodedName(printed), decoded);
    }

    void destination_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("destination");
        QTest::newRow("user and name") << "ann"
                                       << "web1.example.com"
                                       << "ann@web1.example.com";
        QTest::newRow("no user") << ""
                                 << "10.0.0.1"
                                 << "10.0.0.1";
        // The colons of an IPv6 address would be confused with other separators, so it is put in
        // brackets, with or without a user.
        QTest::newRow("IPv6 with user") << "ann"
                                        << "fe80::1"
                                        << "ann@[fe80::1]";
        QTest::newRow("IPv6 alone") << ""
                                    << "::1"
                                    << "[::1]";
    }
    void destination()
    {
        QFETCH(QString, user);
        QFETCH(QString, address);
        QFETCH(QString, destination);
        Host host;
        host.user = user;
        host.address = address;
        QCOMPARE(SFTP::destination(host), destination);
    }

    // Typed text is trimmed of spaces and tabs; taken exactly, blanks at its ends are part of
    // its first and last names.
    void absolute_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exact");
        // The home folder is returned as given, with its closing slash or without it, as the next
        // row shows.
        QTest::newRow("tilde") << "~"
                               << "/home/ann/"
                               << "/home/ann/"
                               << "/home/ann/";
        QTest::newRow("empty") << ""
                               << "/home/ann"
                               << "/home/ann"
                               << "/home/ann";
        // Trimmed, the text is empty and means the home folder. Taken exactly, it is a name made
        // of a space and a tab inside that folder.
        QTest::newRow("blanks") << " \t"
                                << "/home/ann"
                                << "/home/ann"
                                << "/home/ann/ \t";
        // Together with the next row this fixes the join: exactly one slash between home and name,
        // whether or not home ends in one.
        QTest::newRow("relative, home with slash") << "docs"
                                                   << "/home/ann/"
                                                   << "/home/ann/docs"
                                                   << "/home/ann/docs";
        QTest::newRow("relative, home without slash") << "docs"
                                                      << "/home/ann"
                                                      << "/home/ann/docs"
                                                      << "/home/ann/docs";
        QTest::newRow("absolute") << "/etc"
                                  << "/home/ann/"
                                  << "/etc"
                                  << "/etc";
        QTest::newRow("absolute, names with blanks at the ends") << "/srv/ a/b "
                                                                 << "/home/ann"
                                                                 << "/srv/ a/b"
                                                                 << "/srv/ a/b ";
        // The leading blanks matter in the exact form: the text no longer starts with "~/", so the
        // whole of it is a relative path below home.
        QTest::newRow("tilde slash with blanks") << "  ~/x\t"
                                                 << "/home/ann/"
                                                 << "/home/ann/x"
                                                 << "/home/ann/  ~/x\t";
        QTest::newRow("tilde slash, name ending in a blank") << "~/x "
                                                             << "/home/ann"
                                                             << "/home/ann/x"
                                                             << "/home/ann/x ";
        // Only "~" alone or followed by a slash means home; "~bob" is an ordinary name.
        QTest::newRow("tilde user is a name") << "~bob"
                                              << "/home/ann"
                                              << "/home/ann/~bob"
                                              << "/home/ann/~bob";
    }
    void absolute()
    {
        QFETCH(QString, typed);
        QFETCH(QString, home);
        QFETCH(QString, path);
        QFETCH(QString, exact);
        QCOMPARE(SFTP::absolute(typed, home), path);
        QCOMPARE(SFTP::absoluteExact(typed, home), exact);
    }

    void tempName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("in a folder") << "/srv/www/index.html"
                                     << "/srv/www/.index.html.quillmere-";
        QTest::newRow("at the root") << "/a.txt"
                                     << "/.a.txt.quillmere-";
        // A name without a folder is treated as lying at the root, so the result starts with "/".
        QTest::newRow("relative name") << "a.txt"
                                       << "/.a.txt.quillmere-";
        // This is the longest plain name kept whole; at 65 bytes the name is cut, as the table for
        // long names shows.
        QTest::newRow("64 bytes on a line")
            << "/d/" + QString(64, u'a') << "/d/." + QString(64, u'a') + ".quillmere-";
    }
    void tempName()
    {
        QFETCH(QString, path);
        QFETCH(QString, prefix);
        const QString first = SFTP::tempName(path);
        QVERIFY2(first.startsWith(prefix), qPrintable(first));
        // What remains after the expected prefix has to be the tag and nothing more: six
        // upper-case hexadecimal digits.
        const QString tag = first.mid(prefix.size());
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{6}$")).match(tag).hasMatch(),
                 qPrintable(tag));
        QVERIFY(SFTP::isTempName(first, path));
        // A new tag each time (two equal ones in a row are possible, three are not likely).
        QSet<QString> names{first, SFTP::tempName(path), SFTP::tempName(path)};
        QVERIFY(names.size() > 1);
    }

    // A long name's temporary is short on a batch line, so that the lines that send the item
    // through it fit wherever the item's own name does: the name is cut (never inside a
    // character) and told apart from other names cut the same by a digest of the whole.
    void longTempName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cut");
        const QString face = QStringLiteral("\U0001F600"); // four bytes, two code units
        // One byte over the limit cuts the name to 55 bytes, which leaves room for the "~" and the
        // digest.
        QTest::newRow("65 bytes") << QString(65, u'a') << QString(55, u'a');
        // 27 letters of two bytes make 54; a 28th would make 56 and pass the limit of 55.
        QTest::newRow("two bytes a character") << QString(120, u'é') << QString(27, u'é');
        // 13 characters of four bytes make 52, and one more would make 56. Cutting by code units
        // could instead leave half a pair.
        QTest::newRow("four bytes a character") << face.repeated(60) << face.repeated(13);
        // sftp is given a "*" as four characters.
        QTest::newRow("glob characters") << QString(255, u'*') << QString(13, u'*');
        // A byte that is not UTF-8 (kept as a lone U+DCxx) after a pair goes alone.
        QTest::newRow("a byte after a pair")
            << QString(51, u'a') + face + QChar(0xDCFF) + QString(100, u'b')
            << QString(51, u'a') + face;
    }
    void longTempName()
    {
        QFETCH(QString, name);
        QFETCH(QString, cut);
        const QString made = SFTP::tempName("/d/" + name);
        // The form is the kept part of the name, "~", eight digits of digest, the marker and the
        // six-digit tag; the capture isolates the kept part.
        const QRegularExpression form(
            QStringLiteral("^/d/\\.(.*)~[0-9A-F]{8}\\.quillmere-[0-9A-F]{6}$"));
        const QRegularExpressionMatch parts = form.match(made);
        QVERIFY2(parts.hasMatch(), qPrintable(made));
        QCOMPARE(parts.captured(1), cut);
        // The escaped text is tested before it is dereferenced, since escape can give no value.
        // For 65 letters the line takes 2 quotes, 3 for the folder, 1 for the dot, 55, 9 for the
        // digest, 11 for the marker and 6 for the tag: 87 bytes.
        QVERIFY(SFTP::escape(made) && RemoteText::encode(*SFTP::escape(made)).size() <= 100);
        QVERIFY(SFTP::isTempName(made, "/d/" + name));
        // Another name cut the same is another item's.
        QVERIFY(!SFTP::isTempName(made, "/d/" + name + QLatin1Char('x')));
        // The folder has to match as well; the same name elsewhere is a different item.
        QVERIFY(!SFTP::isTempName(made, "/e/" + name));
    }

    // Names an earlier release gave (the name cut to fit in 255 bytes) are still an item's
    // temporaries; a shorter cut of them is not.
    void earlierTempName()
    {
        const QString name(250, u'n');
        const QString path = QStringLiteral("/srv/") + name;
        // 255 less 1 for the dot, 11 for the marker and 6 for the tag leaves 237 bytes of the
        // name. Only that cut is accepted, so 200 letters don't match.
        QVERIFY(SFTP::isTempName("/srv/." + name.left(237) + ".quillmere-A1B2C3", path));
        QVERIFY(!SFTP::isTempName("/srv/." + name.left(200) + ".quillmere-A1B2C3", path));
        // Here bare names are compared, without folders. The rows below show what is refused: a
        // shortened name, a tag in lower case and a missing leading dot.
        QVERIFY(SFTP::isTempNameOf(".a.txt.quillmere-A1B2C3", QStringLiteral("a.txt")));
        QVERIFY(!SFTP::isTempNameOf(".a.quillmere-A1B2C3", QStringLiteral("a.txt")));
        QVERIFY(!SFTP::isTempNameOf(".a.txt.quillmere-a1b2c3", QStringLiteral("a.txt")));
        QVERIFY(!SFTP::isTempNameOf("a.txt.quillmere-A1B2C3", QStringLiteral("a.txt")));
    }

    void copyName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("copy");
        QTest::newRow("first copy") << "notes.txt" << QStringList{"notes.txt"} << "notes copy.txt";
        // The plain "copy" counts as the first, so numbering starts at 2.
        QTest::newRow("second copy")
            << "notes.txt" << QStringList{"notes.txt", "notes copy.txt"} << "notes copy 2.txt";
        // The original isn't in the taken list, yet the result is still a copy's name: the
        // original name itself is not offered.
        QTest::newRow("third copy")
            << "notes.txt" << QStringList{"notes copy.txt", "notes copy 2.txt"}
            << "notes copy 3.txt";
        QTest::newRow("no extension") << "Makefile" << QStringList{} << "Makefile copy";
        // A dot at the start doesn't begin an extension, so the suffix goes to the end; otherwise
        // it would land before ".bashrc".
        QTest::newRow("leading dot only") << ".bashrc" << QStringList{} << ".bashrc copy";
        // Only the last extension is kept behind the suffix.
        QTest::newRow("two extensions") << "a.tar.gz" << QStringList{} << "a.tar copy.gz";
        // Names that differ in case are different names, so "A copy.txt" does not take "a
        // copy.txt".
        QTest::newRow("comparison is exact")
            << "a.txt" << QStringList{"A copy.txt"} << "a copy.txt";
    }
    void copyName()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, taken);
        QFETCH(QString, copy);
        QCOMPARE(SFTP::copyName(name, QSet<QString>(taken.begin(), taken.end())), copy);
    }

    void unused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("free");
        QTest::newRow("free already") << "a.txt" << QStringList{"b.txt"} << "a.txt";
        QTest::newRow("second") << "a.txt" << QStringList{"a.txt"} << "a 2.txt";
        QTest::newRow("third") << "a.txt" << QStringList{"a.txt", "a 2.txt"} << "a 3.txt";
        QTest::newRow("leading dot only") << ".bashrc" << QStringList{".bashrc"} << ".bashrc 2";
        QTest::newRow("two extensions") << "a.tar.gz" << QStringList{"a.tar.gz"} << "a.tar 2.gz";
        // The "link:" prefix is a mark for the check below, which makes a link to nothing. A plain
        // existence test follows links and would report "a 2" as free.
        QTest::newRow("a dangling link takes the name")
            << "a" << QStringList{"a", "link:a 2"} << "a 3";
    }
    void unused()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, existing);
        QFETCH(QString, free);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const QString &entry : existing) {
            if (entry.startsWith(QLatin1String("link:"))) {
                // The target is not created, so the link dangles; mid(5) takes off the "link:"
                // mark.
                QVERIFY(QFile::link(dir.filePath(QStringLiteral("missing")),
                                    dir.filePath(entry.mid(5))));
                continue;
            }
            // Opening for writing creates the empty file, and the file object closes it at the end
            // of each turn.
            QFile file(dir.filePath(entry));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The answer is a full path inside the folder, not a bare name. The folder and its
        // contents are removed when `dir` goes out of scope.
        QCOMPARE(SFTP::unused(name, dir.path()), dir.filePath(free));
    }

    void validName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "a.txt" << true;
        QTest::newRow("inner spaces") << " a b " << true;
        QTest::newRow("dot dot") << ".." << false;
        // Blanks around the dots don't make the name acceptable, though the row above the dots
        // allows blanks around an ordinary name.
        QTest::newRow("dot with blanks") << " . " << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("spaces only") << "   " << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("line feed") << "a\nb" << false;
        QTest::newRow("carriage return") << "a\rb" << false;
        // Unicode line breaks are refused like CR and LF; escape also has no written form for a
        // path with such breaks.
        QTest::newRow("line separator") << "a\u2028b" << false;
        QTest::newRow("hidden name") << ".env" << true;
    }
    void validName()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(SFTP::validName(name), valid);
    }

    void permissions_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<Bits>("bits");
        // A lower-case s stands for the special bit and execute together: 0755 plus 02000 for the
        // group gives 02755.
        QTest::newRow("folder with set-group-id") << "drwxr-sr-x" << Bits(02755);
        // The type character in front may be missing, so nine characters are read as well as ten.
        QTest::newRow("nine characters") << "rw-r--r--" << Bits(0644);
        // A capital S is the special bit without execute: rw- is 6 for the owner, and 04000 on top
        // gives 04644.
        QTest::newRow("set-user-id without execute") << "-rwSr--r--" << Bits(04644);
        QTest::newRow("sticky") << "drwxrwxrwt" << Bits(01777);
        QTest::newRow("sticky without execute") << "drwxrwxrwT" << Bits(01776);
        // Bits(0) is a valid reading with nothing set; the unreadable modes below expect Bits(),
        // which holds no value.
        QTest::newRow("nothing set") << "----------" << Bits(0);
        // Letters are valid only in their own places: s for owner and group, t for others. One
        // wrong letter makes the whole mode unreadable.
        QTest::newRow("s for others") << "-rwxr-xr-s" << Bits();
        QTest::newRow("t for owner") << "-rwtr-xr-x" << Bits();
        QTest::newRow("x at a write place") << "-rxxr-xr-x" << Bits();
        QTest::newRow("eight characters") << "rwxr-xr-" << Bits();
    }
    void permissions()
    {
        QFETCH(QString, mode);
        QFETCH(Bits, bits);
        QCOMPARE(SFTP::permissions(mode), bits);
    }

    void mode_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("link");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("mode");
        QTest::newRow("sticky folder open to all") << true << false << 01777 << "drwxrwxrwt";
        QTest::newRow("sticky without others' execute") << true << false << 01776 << "drwxrwxrwT";
        QTest::newRow("file with set-user-id") << false << false << 04755 << "-rwsr-xr-x";
        // 02640 gives the group read but no execute, so the special bit appears as a capital S in
        // the group's last place.
        QTest::newRow("set-group-id without execute") << false << false << 02640 << "-rw-r-S---";
        QTest::newRow("link") << false << true << 0777 << "lrwxrwxrwx";
        // There is one type character, so an item flagged as both folder and link shows "d".
        QTest::newRow("folder wins over link") << true << true << 0700 << "drwx------";
    }
    void mode()
    {
        QFETCH(bool, folder);
        QFETCH(bool, link);
        QFETCH(int, bits);
        QFETCH(QString, mode);
        QCOMPARE(SFTP::mode(folder, link, bits), mode);
        // Reading the text back must give the same bits; the type character has no part in them.
        QCOMPARE(SFTP::permissions(mode), Bits(bits));
    }

    void folderMode_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("folder");
        // Each read bit brings the execute bit of the same class: 0444 shifted down by two is
        // 0111, and 0644 with it is 0755.
        QTest::newRow("read and write") << 0644 << 0755;
        // Without a read bit there is nothing to add, so write alone stays as it is.
        QTest::newRow("write only") << 0220 << 0220;
        // Read for owner and group, 0440, adds 0110, and the 03000 on top is carried over: 03640
        // becomes 03750.
        QTest::newRow("specials unchanged") << 03640 << 03750;
    }
    void folderMode()
    {
        QFETCH(int, bits);
        QFETCH(int, folder);
        QCOMPARE(SFTP::folderMode(bits), folder);
    }

    void outermost_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("absolute") << QStringList{"/srv/a", "/srv/a/x", "/srv/b"}
                                  << QStringList{"/srv/a", "/srv/b"};
        QTest::newRow("relative") << QStringList{"a/b", "a"} << QStringList{"a"};
        // "/a/deep/er" comes before the folder that contains it and is still dropped, so a single
        // pass against earlier paths would not do.
        QTest::newRow("given order kept") << QStringList{"/z", "/a/deep/er", "/m", "/a/deep"}
                                          << QStringList{"/z", "/m", "/a/deep"};
        QTest::newRow("a grandchild")
            << QStringList{"/srv/a/x/y", "/srv/a"} << QStringList{"/srv/a"};
        // One path lies in another only if a slash follows the shared beginning; "/srv/ab" begins
        // like "/srv/a" but is its neighbour.
        QTest::newRow("a name that only begins alike")
            << QStringList{"/srv/a", "/srv/ab", "/srv/a b"}
            << QStringList{"/srv/a", "/srv/ab", "/srv/a b"};
        QTest::newRow("the root drops everything else")
            << QStringList{"/etc", "/", "/etc/hosts"} << QStringList{"/"};
        // "a" counts as "/a" here, just as tempName places a bare name at the root.
        QTest::newRow("a top-level relative name lies under the root")
            << QStringList{"a", "/"} << QStringList{"/"};
        // A path does not lie inside itself, so equal paths don't drop each other and duplicates
        // are left in.
        QTest::newRow("a repeated path stays repeated")
            << QStringList{"/srv/a", "/srv/a"} << QStringList{"/srv/a", "/srv/a"};
        QTest::newRow("empty") << QStringList{} << QStringList{};
    }
    void outermost()
    {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, expected);
        QCOMPARE(SFTP::outermost(paths), expected);
    }
};

// Runs the checks with a core application and no GUI. Because the class with Q_OBJECT is defined
// in this source file, moc's output has to be included after it.
QTEST_GUILESS_MAIN(TestSftpText)
#include "tst_sftptext.moc"
