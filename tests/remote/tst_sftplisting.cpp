/*
 * Checks how sftp's printed output and the records of a name search are read into RemoteFile rows.
 * Most tests are pairs: a _data slot fills a table with raw text and expected values, and its
 * partner hands the text to one SFTP reader and compares what comes back. The expected rows are
 * built by the small helpers at the top, which also compose input lines in the layouts the readers
 * take. Moments are given with a fixed "now" wherever a date is checked, because a listing line
 * may leave out its year. The last test feeds mutated bytes to the readers and checks only rules
 * that must hold for whatever they return.
 */
#include "remote/RemoteText.h"
#include "remote/SFTPListing.h"
#include "remote/SFTPText.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <optional>

using Row = std::optional<RemoteFile>;
using Listings = QList<SFTP::Listing>;
// Qt Test keeps table cells by metatype, so addColumn and QFETCH need both types declared here
// before their first use below.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(Listings)

namespace {
using Kind = RemoteFile::Kind;

// A moment given as date and time in a zone.
struct At {
    QDate date;
    QTime time;
};

QDateTime in(const QTimeZone &zone, const At &at)
{
    return QDateTime(at.date, at.time, zone);
}

// Builds an expected row. The two defaults fit a line that gives a time of day and a file that
// lies directly in the listed or searched folder.
RemoteFile row(const QString &name, Kind kind, qint64 size, const QDateTime &modified,
               const QString &mode, const QString &owner, const QString &group,
               bool dayOnly = false, const QString &parent = {})
{
    RemoteFile file;
    file.name = name;
    file.kind = kind;
    file.size = size;
    file.modified = modified;
    file.mode = mode;
    file.owner = owner;
    file.group = group;
    file.dayOnly = dayOnly;
    file.parent = parent;
    return file;
}

// Gives a row as one line for failure messages. The moment is turned to UTC, so equal instants
// print alike whatever zone they are held in; the ISO format used leaves out milliseconds.
QString describe(const RemoteFile &file)
{
    return QStringLiteral("[%1] kind %2 size %3 %4 %5 [%6] [%7] dayOnly %8 parent [%9]")
        .arg(file.name)
        .arg(int(file.kind))
        .arg(file.size)
        .arg(file.modified.toUTC().toString(Qt::ISODate), file.mode, file.owner, file.group)
        .arg(file.dayOnly)
        .arg(file.parent);
}

QStringList names(const QList<RemoteFile> &rows)
{
    QStringList out;
    for (const RemoteFile &file : rows)
        out.append(file.name);
    return out;
}

// The rows of file_data run once per zone, so that a reader ignoring the zone it is given would
// fail in Berlin even where it passes in UTC.
const QList<QByteArray> zones = {"Europe/Berlin", "UTC"};

// Records as the name search prints them, each ending in a NUL.
QString records(const QStringList &texts)
{
    // A file path can hold a line feed but no NUL, so the NUL is what marks a record's end beyond
    // doubt.
    QString out;
    for (const QString &text : texts)
        out += text + QChar(0);
    return out;
}

// A moment as GNU find's %T@ prints it.
QString seconds(const QDateTime &at)
{
    // Joins whole seconds, three digits of milliseconds and seven zeros into ten decimals:
    // 2026-03-04 09:15:42.5 UTC gives 1772615742.5000000000. The moment must not lie before 1970,
    // since division and remainder of a negative count would each carry a sign.
    return QString::number(at.toMSecsSinceEpoch() / 1000) + QLatin1Char('.') +
           QString::number(at.toMSecsSinceEpoch() % 1000).rightJustified(3, QLatin1Char('0')) +
           QStringLiteral("0000000");
}

// A listing line in sftp's layout.
QString line(const char *mode, const char *date, const QString &name, const char *owner = "501",
             const char *group = "20", const char *size = "1234")
{
    // The name is appended rather than formatted, so it can hold any character. Exactly one space
    // follows the date; further spaces belong to the name. The "?" stands where other listings
    // give a link count.
    return QString::asprintf("%s    ? %-8s %-8s %8s %s ", mode, owner, group, size, date) + name;
}
} // namespace

namespace QTest {
// QCOMPARE calls this to print a mismatch and frees the text with delete[], hence qstrdup. The
// specialisation has to precede the first comparison of a Row.
template <> char *toString(const Row &value)
{
    return qstrdup(value ? describe(*value).toUtf8().constData() : "nothing");
}
// Prints the file names and the broken mark of each listing. The others lines are not printed, so
// two values that look alike in a failure message may differ there.
template <> char *toString(const Listings &value)
{
    QStringList parts;
    for (const SFTP::Listing &listing : value)
        parts.append(QStringLiteral("{%1%2}")
                         .arg(names(listing.files).join(QLatin1Char('|')))
                         .arg(listing.broken ? QStringLiteral(" broken") : QString()));
    return qstrdup(parts.join(QLatin1Char(' ')).toUtf8().constData());
}
} // namespace QTest

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself:
// it fills the table, and the slot of the same name without the ending runs once per row.
class TestSftpListing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void file_data()
    {
        // The order of the columns is the order in which add streams its values below.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<Row>("expected");
        for (const QByteArray &id : zones) {
            const QTimeZone zone(id);
            // A zone unknown to the system would make the moments built from it invalid, so the
            // table is given up here with the zone's name as the message.
            QVERIFY2(zone.isValid(), id.constData());
            const QDateTime june = in(zone, {QDate(2026, 6, 1), QTime(12, 0)});
            // Puts the zone into the row's tag, which keeps tags distinct over the two passes of
            // the loop.
            const auto add = [&](const char *tag, const QString &text, const QDateTime &now,
                                 const Row &expected) {
                QTest::addRow("%s, %s", tag, id.constData()) << text << now << expected;
            };
            add("numeric owner, time of day", line("-rw-r--r--", "Mar  4 09:15", "report.txt"),
                june,
                row("report.txt", Kind::File, 1234, in(zone, {QDate(2026, 3, 4), QTime(9, 15)}),
                    "-rw-r--r--", "501", "20"));
            // June 3 09:15 is 45 hours and 15 minutes after "now", June 1 12:00. That is more than
            // the one day allowed ahead, so the line means 2025.
            add("more than a day ahead: the year before", line("-rw-r--r--", "Jun  3 09:15", "a"),
                june,
                row("a", Kind::File, 1234, in(zone, {QDate(2025, 6, 3), QTime(9, 15)}),
                    "-rw-r--r--", "501", "20"));
            // In 2026 this date would lie almost a year ahead; taken as 2025 it is 31 minutes
            // before "now".
            add("new year's night", line("-rw-r--r--", "Dec 31 23:59", "a"),
                in(zone, {QDate(2026, 1, 1), QTime(0, 30)}),
                row("a", Kind::File, 1234, in(zone, {QDate(2025, 12, 31), QTime(23, 59)}),
                    "-rw-r--r--", "501", "20"));
            add("ten hours ahead keeps the year", line("-rw-r--r--", "Mar  4 20:00", "a"),
                in(zone, {QDate(2026, 3, 4), QTime(10, 0)}),
                row("a", Kind::File, 1234, in(zone, {QDate(2026, 3, 4), QTime(20, 0)}),
                    "-rw-r--r--", "501", "20"));
            // The limit of one day belongs to the current year: 24 hours ahead stays in 2026, and
            // the next row, one minute further, falls back to 2025.
            add("exactly a day ahead keeps the year", line("-rw-r--r--", "Mar  5 10:00", "a"),
                in(zone, {QDate(2026, 3, 4), QTime(10, 0)}),
                row("a", Kind::File, 1234, in(zone, {QDate(2026, 3, 5), QTime(10, 0)}),
                    "-rw-r--r--", "501", "20"));
            add("a minute more than a day ahead", line("-rw-r--r--", "Mar  5 10:01", "a"),
                in(zone, {QDate(2026, 3, 4), QTime(10, 0)}),
                row("a", Kind::File, 1234, in(zone, {QDate(2025, 3, 5), QTime(10, 1)}),
                    "-rw-r--r--", "501", "20"));
            add("one-digit hour", line("-rw-r--r--", "Mar  4 9:05", "a"), june,
                row("a", Kind::File, 1234, in(zone, {QDate(2026, 3, 4), QTime(9, 5)}), "-rw-r--r--",
                    "501", "20"));
            // A date with a year has no time of day. The row gets midnight in the zone, and
            // dayOnly tells that the midnight was not read from the line.
            add("year: midnight, day only", line("drwxr-xr-x", "Jan  5  2019", "old"), june,
                row("old", Kind::Folder, 1234, in(zone, {QDate(2019, 1, 5), QTime(0, 0)}),
                    "drwxr-xr-x", "501", "20", true));
            add("link keeps its arrow", line("lrwxrwxrwx", "Mar  4 09:15", "a -> b"), june,
                row("a -> b", Kind::Link, 1234, in(zone, {QDate(2026, 3, 4), QTime(9, 15)}),
                    "lrwxrwxrwx", "501", "20"));
            // One space after the date is the separator; the other two in front and the two at the
            // end are part of the name.
            add("leading and trailing spaces", line("-rw-r--r--", "Mar  4 09:15", "  sp  "), june,
                row("  sp  ", Kind::File, 1234, in(zone, {QDate(2026, 3, 4), QTime(9, 15)}),
                    "-rw-r--r--", "501", "20"));
            // The first size and date that fit must win. Matching from the right would take 7 as
            // the size, Apr 5 2020 as the date and "x" as the name.
            add("a name that looks like a date",
                line("-rw-r--r--", "Mar  4 09:15", "7 Apr 5 2020 x"), june,
                row("7 Apr 5 2020 x", Kind::File, 1234, in(zone, {QDate(2026, 3, 4), QTime(9, 15)}),
                    "-rw-r--r--", "501", "20"));
            add("pipe is a file", line("prw-r--r--", "Mar  4 09:15", "fifo"), june,
                row("fifo", Kind::File, 1234, in(zone, {QDate(2026, 3, 4), QTime(9, 15)}),
                    "prw-r--r--", "501", "20"));
            // A date of the right shape that names no real day or time costs only the date: the
            // row stays and gets the distant past. Here the month is not an English abbreviation;
            // the next two rows have an impossible hour and an impossible day.
            add("localised month: no date", line("-rw-r--r--", "Mär  4 09:15", "a"), june,
                row("a", Kind::File, 1234, RemoteFile::distantPast(), "-rw-r--r--", "501", "20"));
            add("hour 25: no date", line("-rw-r--r--", "Mar  4 25:00", "a"), june,
                row("a", Kind::File, 1234, RemoteFile::distantPast(), "-rw-r--r--", "501", "20"));
            // dayOnly follows the form of the date, not its success: the line gives a year, so it
            // is set even though February 30 does not exist.
            add("February 30: no date", line("-rw-r--r--", "Feb 30  2020", "a"), june,
                row("a", Kind::File, 1234, RemoteFile::distantPast(), "-rw-r--r--", "501", "20",
                    true));
            // Names of owner and group may hold spaces, which leaves the border between them open.
            // Two columns are owner and group; three cannot be halved, so both stay empty while
            // the rest of the line is still read.
            add("three columns between: no owner",
                QStringLiteral("-rw-r--r-- 1 a b c 12 Mar  4 09:15 n"), june,
                row("n", Kind::File, 12, in(zone, {QDate(2026, 3, 4), QTime(9, 15)}), "-rw-r--r--",
                    "", ""));
            // More than two columns are split only if both halves are the same words: "ann lee ann
            // lee" gives "ann lee" twice. In the next row "ann lee" and "bob lee" differ, so
            // neither is reported.
            add("equal halves: names of two words",
                QStringLiteral("-rw-r--r-- 1 ann lee ann lee 12 Mar  4 09:15 n"), june,
                row("n", Kind::File, 12, in(zone, {QDate(2026, 3, 4), QTime(9, 15)}), "-rw-r--r--",
                    "ann lee", "ann lee"));
            add("unequal halves: no owner",
                QStringLiteral("-rw-r--r-- 1 ann lee bob lee 12 Mar  4 09:15 n"), june,
                row("n", Kind::File, 12, in(zone, {QDate(2026, 3, 4), QTime(9, 15)}), "-rw-r--r--",
                    "", ""));
            // Ten words between the link count and the size still read as two halves of five. With
            // twelve, as in the row tagged "seventeen columns", the line gives no row at all
            // instead of one without an owner.
            add("sixteen columns",
                QStringLiteral("-rw-r--r-- 1 a b c d e a b c d e 12 Mar 4 "
                               "09:15 n"),
                june,
                row("n", Kind::File, 12, in(zone, {QDate(2026, 3, 4), QTime(9, 15)}), "-rw-r--r--",
                    "a b c d e", "a b c d e"));
            // The largest value of qint64 is accepted. One more, in the row "size past 64 bits",
            // refuses the line, so no wrapped or clipped size comes out.
            add("largest size",
                line("-rw-r--r--", "Mar  4 09:15", "big", "0", "0", "9223372036854775807"), june,
                row("big", Kind::File, std::numeric_limits<qint64>::max(),
                    in(zone, {QDate(2026, 3, 4), QTime(9, 15)}), "-rw-r--r--", "0", "0"));
            add("seventeen columns",
                QStringLiteral("-rw-r--r-- 1 a b c d e f a b c d e f 12 "
                               "Mar 4 09:15 n"),
                june, Row());
            add("size past 64 bits",
                line("-rw-r--r--", "Mar  4 09:15", "a", "0", "0", "9223372036854775808"), june,
                Row());
            // The entries for the folder itself and for its parent are not files of the listing,
            // so neither gives a row.
            add("dot", line("drwxr-xr-x", "Mar  4 09:15", "."), june, Row());
            add("dot dot", line("drwxr-xr-x", "Mar  4 09:15", ".."), june, Row());
            // A mode in sftp's layout has exactly ten characters, so a marker after it refuses the
            // line. The search's ls lines further down do allow a trailing ".".
            add("eleven-character mode", line("-rw-r--r--+", "Mar  4 09:15", "a"), june, Row());
            add("unknown type", line("xrw-r--r--", "Mar  4 09:15", "a"), june, Row());
            add("unknown permission", line("-rw-r--r-q", "Mar  4 09:15", "a"), june, Row());
            // From here the shape of the date is wrong, not its value: neither hh:mm nor a year of
            // four digits stands before the name's space. Such a line is no row at all, unlike
            // "hour 25" above.
            add("seconds", line("-rw-r--r--", "Mar  4 09:15:30", "a"), june, Row());
            add("two-digit year", line("-rw-r--r--", "Mar  4 19", "a"), june, Row());
            add("five-digit year", line("-rw-r--r--", "Mar  4 20190", "a"), june, Row());
            // The line ends with the space after the date. A row needs a name of at least one
            // character.
            add("no name", line("-rw-r--r--", "Mar  4 09:15", ""), june, Row());
            add("tab instead of a space", QStringLiteral("-rw-r--r-- 1 0 0 12 Mar 4 09:15\tn"),
                june, Row());
            add("echo", QStringLiteral("sftp> ls -lan"), june, Row());
            add("empty", QString(), june, Row());
        }
    }
    void file()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, now);
        QFETCH(Row, expected);
        // The zone passed is the one "now" was built in, so the expected moments of the table and
        // the parsed ones refer to the same clock.
        QCOMPARE(SFTP::file(text, now, now.timeZone()), expected);
    }

    // Rows of one listing dated on and around a day whose offset from UTC changes, in a
    // zone that changes at night and one that changes at midnight: each row stands for the
    // instant its date and time give in the zone, before and after the change alike.
    void offsetChanges_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::newRow("Berlin, spring") << QByteArray("Europe/Berlin") << QDate(2025, 3, 30);
        QTest::newRow("Berlin, autumn") << QByteArray("Europe/Berlin") << QDate(2025, 10, 26);
        QTest::newRow("New York, spring") << QByteArray("America/New_York") << QDate(2025, 3, 9);
        QTest::newRow("New York, autumn") << QByteArray("America/New_York") << QDate(2025, 11, 2);
        // Here the clock jumps at midnight itself. In spring the first hour of the day is missing,
        // which also hits rows that give a year and so mean 00:00; in autumn the hour from 23:00
        // of the day before occurs twice.
        QTest::newRow("Santiago, at midnight, spring")
            << QByteArray("America/Santiago") << QDate(2025, 9, 7);
        QTest::newRow("Santiago, at midnight, autumn")
            << QByteArray("America/Santiago") << QDate(2025, 4, 6);
    }
    void offsetChanges()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        const QTimeZone timeZone(zone);
        QVERIFY(timeZone.isValid());
        // Late in the same year: every listed time of day belongs to it.
        const QDateTime now = in(timeZone, {QDate(day.year(), 12, 20), QTime(12, 0)});
        QString output;
        QList<QDateTime> expected;
        // A time the zone skips names no instant.
        const auto at = [&timeZone](QDate date, QTime time) {
            const QDateTime moment(date, time, timeZone);
            return moment.isValid() ? moment : RemoteFile::distantPast();
        };
        // The times lie on both sides of the changes at night and at midnight. In Berlin's spring,
        // for example, 02:30 falls into the skipped hour while 01:30 and 03:30 exist.
        const QList<QTime> times = {QTime(0, 0),   QTime(0, 30),  QTime(1, 30),
                                    QTime(2, 30),  QTime(3, 30),  QTime(12, 0),
                                    QTime(22, 30), QTime(23, 30), QTime(23, 59)};
        // The day before and the day after are listed as well, so one listing mixes both offsets.
        // Nine times and one year line per day make 30 rows.
        for (int shift = -1; shift <= 1; ++shift) {
            const QDate date = day.addDays(shift);
            for (const QTime &time : times) {
                // The number is the row's index in expected, year lines counted, so the second day
                // begins with f10 and a failing index can be found in the output.
                const QString name = QStringLiteral("f%1").arg(expected.size());
                // The C locale gives English month names on any system, which is what the reader
                // expects; the user's locale could print a month it does not know.
                const QByteArray when =
                    QLocale::c().toString(date, QStringLiteral("MMM d ")).toLatin1() +
                    time.toString(QStringLiteral("hh:mm")).toLatin1();
                output += line("-rw-r--r--", when.constData(), name) + QLatin1Char('\n');
                expected.append(at(date, time));
            }
            // Two spaces and a year in place of the time: the row stands for the start of that day
            // in the zone, or for the distant past where the day has no 00:00.
            const QByteArray year =
                QLocale::c().toString(date, QStringLiteral("MMM d  yyyy")).toLatin1();
            output += line("-rw-r--r--", year.constData(), QStringLiteral("y")) + QLatin1Char('\n');
            expected.append(at(date, QTime(0, 0)));
        }
        const QList<RemoteFile> rows = SFTP::listing(output, now, timeZone);
        // Stops on a differing count, so the loop below can index both lists.
        QCOMPARE(rows.size(), expected.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // Milliseconds since 1970 compare instants, independent of how a zone is stored. For
            // an hour that occurs twice, the reader has to pick the same occurrence as QDateTime's
            // constructor, which made the expected value.
            QCOMPARE(rows.at(i).modified.toMSecsSinceEpoch(), expected.at(i).toMSecsSinceEpoch());
        }
    }

    void listing_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QStringList>("names");
        // The date has no year, so its meaning depends on the clock; that does no harm, as only
        // names are compared. Lines end in CR LF here, and the name reaches up to that pair.
        const auto rowLine = [](const QByteArray &name) {
            return "-rw-r--r--    ? 0        0               1 Dec 13 09:03 " + name + "\r\n";
        };
        // The echoed commands and pwd's reply come before the first row, so there is no name they
        // could continue, and they are dropped.
        QTest::newRow("sftp's output of a folder")
            << "sftp> cd \"/srv\"\r\nsftp> pwd\r\nRemote working directory: /srv\r\nsftp> ls "
               "-lan\r\n" +
                   rowLine(".") + rowLine("..") + rowLine("a") + rowLine("b c")
            << QStringList{"a", "b c"};
        QTest::newRow("CR inside a name stays")
            << rowLine("cr\rx") << QStringList{QStringLiteral("cr\rx")};
        // A line that does not read as a row continues the name of the row before it, with a line
        // feed between. The "x" thus joins the second "nl" and leaves the first alone.
        QTest::newRow("a name with a line feed is kept whole")
            << rowLine("nl") + rowLine("nl") + "x\r\n" + rowLine("z")
            << QStringList{"nl", "nl\nx", "z"};
        // The line feed that ends the name leaves an empty line behind it. That line has to count
        // as a continuation; skipping empty lines would give "e".
        QTest::newRow("a name ending in a line feed")
            << rowLine("e") + "\r\n" + rowLine("f") << QStringList{"e\n", "f"};
        // "-" sorts before ".", so a row can precede the dot rows. They must not be taken for the
        // start of the listing.
        QTest::newRow("a name before the dot rows")
            << rowLine("-dash") + rowLine(".") + rowLine("..") + rowLine("a")
            << QStringList{"-dash", "a"};
        // Octal escapes stand for bytes, not characters: \302\205 are the bytes C2 85, which
        // together are the UTF-8 form of U+0085. Turning each escape into a character of its own
        // would give two.
        QTest::newRow("escapes read back")
            << rowLine("esc\\033x") + rowLine("del\\177x") + rowLine("nel\\302\\205x")
            << QStringList{QStringLiteral("esc\u001bx"), QStringLiteral("del\u007fx"),
                           QStringLiteral("nel\u0085x")};
        // The byte FF is not valid UTF-8 and is kept as the lone surrogate DC00 + FF = DCFF. The
        // raw byte and its escape must come out as the same name.
        QTest::newRow("an undecodable byte, raw and escaped")
            << rowLine("ff\xffx") + rowLine("ff\\377x")
            << QStringList{QStringLiteral("ff") + QChar(0xDCFF) + QLatin1Char('x'),
                           QStringLiteral("ff") + QChar(0xDCFF) + QLatin1Char('x')};
        // \101 would be the printable "A", which needs no escape, and \x is not octal. Both are
        // read as literal text of the name.
        QTest::newRow("escapes sftp never writes stay")
            << rowLine("b\\x\\101") << QStringList{QStringLiteral("b\\x\\101")};
        QTest::newRow("nothing but noise")
            << QByteArray("sftp> ls\r\nCan't ls: \"/x\" not found\r\r\n") << QStringList{};
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }
    void listing()
    {
        QFETCH(QByteArray, output);
        QFETCH(QStringList, names);
        const QList<RemoteFile> rows = SFTP::listing(RemoteText::decode(output));
        // The fetched variable hides the helper of the same name, so the call needs the leading
        // colons.
        QCOMPARE(::names(rows), names);
    }

    void listings_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<Listings>("expected");
        const auto rowLine = [](const QByteArray &name) {
            return "-rw-r--r--    ? 0        0               1 Dec 13 09:03 " + name + "\r\n";
        };
        // Builds an expected listing whose files carry nothing but a name, the form to which the
        // test reduces the rows it reads.
        const auto listing = [](const QStringList &names, bool broken = false,
                                const QStringList &others = {}) {
            SFTP::Listing result;
            result.others = others;
            for (const QString &name : names) {
                RemoteFile file;
                file.name = name;
                result.files.append(file);
            }
            result.broken = broken;
            return result;
        };
        // The result has one listing per command, in the order sent, however many of them were
        // answered.
        const QStringList three{"ls -lan \"/a\"", "ls -lan \"/b\"", "ls -lan \"/c\""};
        // Rows belong to the echo before them. Without an echo the row "x" belongs to no command,
        // and the three listings stay empty without being marked broken.
        QTest::newRow("no echo") << rowLine("x") << three
                                 << Listings{listing({}), listing({}), listing({})};
        // With a path in the command sftp prints whole paths; the rows keep only the last part,
        // and "/a/." is dropped like a plain dot. The third command has no echo and gets an empty
        // listing.
        QTest::newRow("stopped after the second command")
            << "sftp> ls -lan \"/a\"\r\n" + rowLine("/a/.") + rowLine("/a/x") +
                   "sftp> ls -lan \"/b\"\r\n" + rowLine("/b/y") + rowLine("/b/z")
            << three << Listings{listing({"x"}), listing({"y", "z"}), listing({})};
        QTest::newRow("lines before the first echo are dropped")
            << "Progress meter enabled\r\n" + rowLine("w") + "sftp> ls -lan \"/a\"\r\n" +
                   rowLine("/a/x")
            << QStringList{"ls -lan \"/a\""} << Listings{listing({"x"})};
        // No row stands before the error line, so it goes to the others and marks the listing
        // broken. One CR goes with the line end; the second one of "\r\r\n" stays in the text.
        QTest::newRow("an error line in a listing")
            << QByteArray("sftp> -ls -lan \"/a\"\r\nCan't ls: \"/a\" not found\r\r\n")
            << QStringList{"-ls -lan \"/a\""}
            << Listings{listing({}, true, {"Can't ls: \"/a\" not found\r"})};
        // Text other than rows is normal for a command that lists nothing, so pwd's reply goes to
        // its others without a broken mark.
        QTest::newRow("the reply of another command is no listing")
            << "sftp> pwd\r\nRemote working directory: /a\r\nsftp> ls -lan\r\n" + rowLine("x")
            << QStringList{"pwd", "ls -lan"}
            << Listings{listing({}, false, {"Remote working directory: /a"}), listing({"x"})};
        // An echo that matches no command sent can only be part of a name, so it is joined to "x".
        // The listing is still marked broken, because its text imitates an echo.
        QTest::newRow("a name that prints an echo of a command not sent")
            << "sftp> ls -lan \"/a\"\r\n" + rowLine("/a/x") + "sftp> rm \"/a/x\"\r\n" +
                   rowLine("/a/y")
            << QStringList{"ls -lan \"/a\""}
            << Listings{listing({"x\nsftp> rm \"/a/x\"", "y"}, true)};
        // The first echo of the second command ends the listing of "/a"; the repeated one finds no
        // command left and is joined to "ghost". Which of the two was real cannot be told from the
        // text, so both listings are marked broken.
        QTest::newRow("a name that prints the next command's echo")
            << "sftp> ls -lan \"/a\"\r\n" + rowLine("/a/x") + "sftp> ls -lan \"/b\"\r\n" +
                   rowLine("/b/ghost") + "sftp> ls -lan \"/b\"\r\n" + rowLine("/b/y")
            << QStringList{"ls -lan \"/a\"", "ls -lan \"/b\""}
            << Listings{listing({"x"}, true), listing({"ghost\nsftp> ls -lan \"/b\"", "y"}, true)};
        // The repeated echo also marks the listing before its own, here pwd's, since the border
        // between the two is what has become doubtful.
        QTest::newRow("a name that prints its own command's echo")
            << "sftp> pwd\r\nRemote working directory: /a\r\nsftp> ls -lan\r\n" + rowLine("x") +
                   "sftp> ls -lan\r\n" + rowLine("y")
            << QStringList{"pwd", "ls -lan"}
            << Listings{listing({}, true, {"Remote working directory: /a"}),
                        listing({"x\nsftp> ls -lan", "y"}, true)};
        // A continued name alone does not make a listing broken; that takes a line that looks like
        // an echo or, before any row, a line that is no row.
        QTest::newRow("a name with a line feed in another folder")
            << "sftp> ls -lan \"/a\"\r\n" + rowLine("/a/nl") + "x\r\n"
            << QStringList{"ls -lan \"/a\""} << Listings{listing({"nl\nx"})};
        // The echo shows the escape character as \033 while the command holds the character
        // itself, so the two must be matched with that difference removed.
        QTest::newRow("echo of a command holding an escape character")
            << "sftp> ls -ln \"/a/esc\\033x\"\r\n" + rowLine("/a/esc\\033x")
            << QStringList{QStringLiteral("ls -ln \"/a/esc\u001bx\"")}
            << Listings{listing({QStringLiteral("esc\u001bx")})};
        QTest::newRow("no commands") << rowLine("x") << QStringList{} << Listings{};
    }
    void listings()
    {
        QFETCH(QByteArray, output);
        QFETCH(QStringList, commands);
        QFETCH(Listings, expected);
        Listings read = SFTP::listings(RemoteText::decode(output), commands);
        // Only names, the broken marks and the other lines are compared here; rows are read as
        // SFTP::file reads them.
        for (SFTP::Listing &listing : read) {
            // Drops the size, mode and date read from the line, which the expected files do not
            // have.
            for (RemoteFile &file : listing.files)
                file = RemoteFile{file.name};
        }
        QCOMPARE(read, expected);
    }

    void searchResults_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<RemoteFile>>("expected");
        const QTimeZone utc = QTimeZone::utc();
        // Parsed at 2026-06-01 12:00 UTC.
        const QDateTime minute = in(utc, {QDate(2026, 3, 4), QTime(9, 15)});
        // The row expected for this time says 09:15: the 42.5 seconds are cut off, not rounded, so
        // found files show minutes as listed ones do.
        const QString recent = seconds(in(utc, {QDate(2026, 3, 4), QTime(9, 15, 42, 500)}));
        const QDateTime oldDay = in(utc, {QDate(2025, 11, 30), QTime(0, 0)});
        // Six months (182.62 days) before now is 2025-11-30 21:05:24.
        const QString old = seconds(in(utc, {QDate(2025, 11, 30), QTime(21, 5, 23)}));
        const QDateTime withinMinute = in(utc, {QDate(2025, 11, 30), QTime(21, 5)});
        const QString within = seconds(in(utc, {QDate(2025, 11, 30), QTime(21, 5, 25)}));
        const QDateTime aheadDay = in(utc, {QDate(2026, 6, 1), QTime(0, 0)});
        // A single second ahead of "now" is enough for the day alone, unlike the listing lines
        // above, where a day ahead is allowed when choosing the year.
        const QString ahead = seconds(in(utc, {QDate(2026, 6, 1), QTime(12, 0, 1)}));

        // The first record names the form, and each one after it holds mode, owner, group, size,
        // time and path. The path's last part becomes the name and the rest, without "./", the
        // parent; it stays empty for files directly in the searched folder.
        QTest::newRow("find: in a subfolder and in the searched folder")
            << records({"find", "-rw-r--r-- 0 0 12 " + recent + " ./a/b/c.txt",
                        "drwxr-xr-x 1000 100 4096 " + recent + " ./d"})
            << QList<RemoteFile>{
                   row("c.txt", Kind::File, 12, minute, "-rw-r--r--", "0", "0", false, "a/b"),
                   row("d", Kind::Folder, 4096, minute, "drwxr-xr-x", "1000", "100")};
        QTest::newRow("find: the day only when older than six months or ahead of now")
            << records({"find", "-rw-r--r-- 0 0 1 " + old + " ./old",
                        "-rw-r--r-- 0 0 1 " + within + " ./within",
                        "-rw-r--r-- 0 0 1 " + ahead + " ./ahead"})
            << QList<RemoteFile>{
                   row("old", Kind::File, 1, oldDay, "-rw-r--r--", "0", "0", true),
                   row("within", Kind::File, 1, withinMinute, "-rw-r--r--", "0", "0"),
                   row("ahead", Kind::File, 1, aheadDay, "-rw-r--r--", "0", "0", true)};
        // Each name is the whole path found: no line break of any kind splits it, and spaces,
        // an arrow and bytes that are not UTF-8 stay.
        QList<RemoteFile> whole;
        QStringList found{QStringLiteral("find")};
        // The names cover single-byte line breaks, the Unicode ones U+0085, U+2028 and U+2029, and
        // a name that is nothing but a line feed.
        const QList<QByteArray> hostile = {"cr\rx",
                                           "nl\nx",
                                           "vt\vx",
                                           "ff\fx",
                                           "nel\xc2\x85x",
                                           "ls\xe2\x80\xa8x",
                                           "ps\xe2\x80\xa9x",
                                           " sp ",
                                           "a -> b",
                                           "bad\xff",
                                           "\n"};
        for (const QByteArray &name : hostile) {
            // The same decoded name goes into the record and into the expected row, so the test
            // asks that nothing between the last slash and the NUL is changed.
            found.append("lrwxrwxrwx 0 0 3 " + recent + " ./in/" + RemoteText::decode(name));
            whole.append(row(RemoteText::decode(name), Kind::Link, 3, minute, "lrwxrwxrwx", "0",
                             "0", false, QStringLiteral("in")));
        }
        QTest::newRow("find: names with line breaks and more") << records(found) << whole;
        // Each bad record breaks one field: the mode has a marker, the owner is no number, the
        // time is a word, the size exceeds 64 bits, the path is the folder itself or is missing.
        // The good record at the end shows that reading goes on after them.
        QTest::newRow("find: records that don't read are skipped")
            << records({"find", "-rw-r--r--+ 0 0 1 " + recent + " ./marker",
                        "-rw-r--r-- x 0 1 " + recent + " ./owner", "-rw-r--r-- 0 0 1 soon ./time",
                        "-rw-r--r-- 0 0 99999999999999999999 " + recent + " ./size",
                        "-rw-r--r-- 0 0 1 " + recent + " ./.", "-rw-r--r-- 0 0 1 " + recent,
                        "-rw-r--r-- 0 0 7 " + recent + " ./kept"})
            << QList<RemoteFile>{row("kept", Kind::File, 7, minute, "-rw-r--r--", "0", "0")};
        // Without its closing NUL the last record may hold only part of a name, so it gives no row
        // even though it would read.
        QTest::newRow("find: a record cut short is left out")
            << records({"find", "-rw-r--r-- 0 0 1 " + recent + " ./kept"}) + "-rw-r--r-- 0 0 1 " +
                   recent + " ./cut"
            << QList<RemoteFile>{row("kept", Kind::File, 1, minute, "-rw-r--r--", "0", "0")};

        // ls lists the paths sorted by their bytes, each on one line with "?" for what it
        // can't print; a path that went after find saw it has no line.
        const QString ls = QStringLiteral("-rw-r--r--. 1 0 0 1 Mar  4 09:15 ./a?x\n"
                                          "-rw-r--r-- 1 0 0 2 Mar  4 09:15 ./a?x\n"
                                          "lrwxrwxrwx 1 0 0 3 Nov 30  2025 ./b -> t?x\n"
                                          "-rw-r--r-- 1 0 0 4 Mar  4 09:15 ./c/d\n");
        // An empty record ends the paths and ls's output follows. Sorted, the paths are a LF x, a
        // CR x, b, c/d, gone; the two lines "./a?x" therefore go to LF (size 1) and CR (size 2) in
        // that order. "./gone" has no line and is passed over. The rows then come out in the order
        // the paths were given, and the link's target is not part of its name.
        QTest::newRow("ls: each line to its path, in the order found")
            << records({"ls", "./c/d", "./b", "./gone", "./a\nx", "./a\rx", "", ls})
            << QList<RemoteFile>{
                   row("d", Kind::File, 4, minute, "-rw-r--r--", "0", "0", false, "c"),
                   row("b", Kind::Link, 3, oldDay, "lrwxrwxrwx", "0", "0", true),
                   row("a\nx", Kind::File, 1, minute, "-rw-r--r--", "0", "0"),
                   row("a\rx", Kind::File, 2, minute, "-rw-r--r--", "0", "0")};
        // In the first block the line is for another path, so "./x" gets no row and the line is
        // not kept for later. The second block supplies "./y" anew. "./z" has neither the empty
        // record nor any output after it and gives nothing.
        QTest::newRow("ls: a line for no path, and one ls per block")
            << records({"ls", "./x", "", "-rw-r--r-- 1 0 0 9 Mar  4 09:15 ./y\n", "./y", "",
                        "-rw-r--r-- 1 0 0 5 Mar  4 09:15 ./y\n", "./z"})
            << QList<RemoteFile>{row("y", Kind::File, 5, minute, "-rw-r--r--", "0", "0")};
        QTest::newRow("no form") << records({"-rw-r--r-- 0 0 1 " + recent + " ./x"})
                                 << QList<RemoteFile>{};
        QTest::newRow("nothing") << QString() << QList<RemoteFile>{};
    }
    void searchResults()
    {
        QFETCH(QString, text);
        QFETCH(QList<RemoteFile>, expected);
        // Must stay the moment for which the table works out its limits, or the rows that depend
        // on age would change.
        const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), QTimeZone::utc());
        const QList<RemoteFile> read = SFTP::searchResults(text, now);
        QCOMPARE(read.size(), expected.size());
        // Comparing descriptions first makes a failure show the differing row in full; the
        // comparison of the whole lists afterwards goes by the rows' own equality.
        for (qsizetype i = 0; i < read.size(); ++i)
            QCOMPARE(describe(read.at(i)), describe(expected.at(i)));
        QCOMPARE(read, expected);
    }

    // A found time that is not a finite number within range is an unknown one (the distant
    // past, as for a date ls prints that does not read): the row stays, and no conversion
    // of a value out of range is made.
    void searchTimes_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QDateTime>("modified");
        QTest::addColumn<bool>("dayOnly");
        const QTimeZone utc = QTimeZone::utc();
        const QDateTime unknown = RemoteFile::distantPast();
        QTest::newRow("not a number") << "nan" << unknown << true;
        QTest::newRow("infinite") << "inf" << unknown << true;
        QTest::newRow("minus infinite") << "-inf" << unknown << true;
        QTest::newRow("1e300") << "1e300" << unknown << true;
        QTest::newRow("-1e300") << "-1e300" << unknown << true;
        QTest::newRow("too large for a double") << "1e999" << unknown << true;
        QTest::newRow("too small for a double") << "-1e999" << unknown << true;
        // The limit is 100000000000000 seconds: that value itself is still read as a date in the
        // next row, one second more is unknown.
        QTest::newRow("beyond the limit") << "100000000000001" << unknown << true;
        // The limit is 1157407407 whole days and 35200 seconds. The row shows the day only, so the
        // integer division drops the 09:46:40 left over.
        QTest::newRow("the limit")
            << "100000000000000"
            << QDateTime(QDate(1970, 1, 1).addDays(100000000000000 / 86400), QTime(0, 0), utc)
            << true;
        QTest::newRow("1970") << "0.0000000000" << in(utc, {QDate(1970, 1, 1), QTime(0, 0)})
                              << true;
        // Half a second before 1970 has to be rounded down to 23:59:59 on December 31. Cutting
        // toward zero would give January 1.
        QTest::newRow("before 1970: the whole second before")
            << "-0.5" << in(utc, {QDate(1969, 12, 31), QTime(0, 0)}) << true;
        // This is 07:59:59.9. Rounding the fraction up would move it to 08:00, so the expected
        // 07:59 shows that seconds are cut.
        QTest::newRow("recent") << "1780300799.9" << in(utc, {QDate(2026, 6, 1), QTime(7, 59)})
                                << false;
    }
    void searchTimes()
    {
        QFETCH(QString, time);
        QFETCH(QDateTime, modified);
        QFETCH(bool, dayOnly);
        const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), QTimeZone::utc());
        // The second record has an ordinary time and shows that an odd time in the first neither
        // drops its own row nor stops the reading.
        const QList<RemoteFile> read = SFTP::searchResults(
            records({"find", "-rw-r--r-- 0 0 1 " + time + " ./a", "-rw-r--r-- 0 0 2 1 ./b"}), now);
        QCOMPARE(names(read), QStringList({"a", "b"}));
        QCOMPARE(read.at(0).modified, modified);
        QCOMPARE(read.at(0).dayOnly, dayOnly);
    }

    void derived_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<int>("depth");
        QTest::addColumn<QString>("id");
        // depth counts the parts of the parent that are not empty, so "a//b" and "/a/b/" both give
        // 2. id joins parent and name with one slash and keeps the parent as written, hence
        // "/a/b//n"; without a parent it is the bare name.
        QTest::newRow("none") << "" << 0 << "n";
        QTest::newRow("one") << "a" << 1 << "a/n";
        QTest::newRow("doubled slash") << "a//b" << 2 << "a//b/n";
        QTest::newRow("leading slash") << "/a/b/" << 2 << "/a/b//n";
    }
    void derived()
    {
        QFETCH(QString, parent);
        QFETCH(int, depth);
        QFETCH(QString, id);
        RemoteFile file;
        file.name = QStringLiteral("n");
        file.mode = QStringLiteral("drwxr-x---");
        file.parent = parent;
        QCOMPARE(file.depth(), depth);
        QCOMPARE(file.id(), id);
        // The permissions are the mode without its first character, the type.
        QCOMPARE(file.permissions(), QStringLiteral("rwxr-x---"));
    }

    // Any bytes as sftp's output give rows or nothing: mutated and random lines, with a fixed
    // seed so that a failure can be repeated.
    void mutatedLines()
    {
        const QByteArray good =
            "-rw-r--r--    ? 0        0            1234 Mar  4 09:15 report.txt";
        const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), QTimeZone::utc());
        // The rounds share one generator, so adding, removing or reordering a draw changes the
        // lines of later rounds and the count of rows checked at the end.
        QRandomGenerator random(24110);
        // Mostly characters that mean something in a listing line, an escape or an echo, so that
        // many edits land near the border between readable and not. The high bytes include both
        // broken and valid UTF-8.
        const QByteArray alphabet = QByteArrayLiteral(" 0123456789:-rwxdl.\\/>\r\n\x1b\xff\xc3\xa9"
                                                      "JanMarsftp> ");
        int rows = 0;
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes = good;
            const int edits = 1 + random.bounded(6);
            for (int e = 0; e < edits; ++e) {
                // Ranges from the start up to and including the end, so text can be added behind
                // the last byte; the added one also keeps the bound above zero when a truncation
                // has left nothing.
                const int at = random.bounded(int(bytes.size()) + 1);
                const char c = alphabet.at(random.bounded(int(alphabet.size())));
                switch (random.bounded(5)) {
                case 0:
                    bytes.insert(at, c);
                    break;
                case 1:
                    bytes.remove(at, 1 + random.bounded(4));
                    break;
                case 2:
                    // The position may be the end, where there is no byte to replace.
                    if (at < bytes.size())
                        bytes[at] = c;
                    break;
                case 3:
                    bytes.truncate(at);
                    break;
                default:
                    // Inserts a copy of the line's tail, which repeats columns, dates or names in
                    // unexpected places.
                    bytes.insert(at, bytes.mid(random.bounded(int(bytes.size()) + 1)));
                }
            }
            // Every third round throws the edited line away for up to 119 random bytes. The edits
            // are drawn all the same.
            if (round % 3 == 0) {
                bytes.resize(random.bounded(120));
                for (char &b : bytes)
                    b = char(random.bounded(256));
            }
            const QString text = RemoteText::decode(bytes);
            const std::optional<RemoteFile> one = SFTP::file(text, now, QTimeZone::utc());
            if (one) {
                ++rows;
                // The bytes are reported in hex, as they may hold control characters that a log
                // would not show.
                QVERIFY2(!one->name.isEmpty() && one->name != QLatin1String(".") &&
                             one->name != QLatin1String(".."),
                         bytes.toHex().constData());
                // One known type and nine permission characters: whatever the edits did, a mode of
                // another length or alphabet must not reach a row.
                QVERIFY2(QRegularExpression(QStringLiteral("^[-dlpscb][-rwxsStT]{9}$"))
                             .match(one->mode)
                             .hasMatch(),
                         bytes.toHex().constData());
                QVERIFY2(one->size >= 0, bytes.toHex().constData());
                // An unreadable date has to come out as the distant past, which is a valid moment,
                // so users of a row need not expect an invalid one.
                QVERIFY2(one->modified.isValid(), bytes.toHex().constData());
            }
            // The same text twice, so that the second line meets a row before it and may be read
            // as a row or as a continued name.
            const QString output = text + QStringLiteral("\r\n") + text;
            for (const RemoteFile &file : SFTP::listing(output, now, QTimeZone::utc()))
                QVERIFY(!file.name.isEmpty());
            const QStringList sent{QStringLiteral("ls -lan")};
            // One command sent must give one listing, whatever follows its echo.
            QCOMPARE(SFTP::listings(QStringLiteral("sftp> ls -lan\r\n") + output, sent, now).size(),
                     1);
            // The results of these four calls are not looked at; the test is that they return for
            // any input.
            SFTP::searchResults(output, now);
            SFTP::progress(output);
            SFTP::failure(output);
            SFTP::workingDirectory(QStringLiteral("sftp> pwd\r\n") + output);
        }
        // The mutations left enough lines whole to check rows too.
        QVERIFY2(rows > 100, qPrintable(QString::number(rows)));
    }
};

// Makes a main with a QCoreApplication, so the test runs without a display. The moc file has to be
// included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSftpListing)
#include "tst_sftplisting.moc"
