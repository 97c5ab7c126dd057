/*
 * Checks the text of sftp batches without connecting to a server. Apart from refusedWhole, the
 * tests are driven by _data methods whose rows pair a batch, or what it is built from, with the
 * exact lines expected and, where it matters, the reason for a refusal. The first tests cover
 * quoting, verbs and refusals in SFTPBatch. The later ones cover the marks that divide a batch
 * into units, the place of the progress line, and how SpreadBatch deals units out to lanes or
 * turns the marked batch back into a plain one.
 */
#include "remote/SFTPBatch.h"
#include "remote/SFTPConnection.h"
#include "remote/SFTPText.h"
#include "remote/SpreadBatch.h"

#include <QRegularExpression>
#include <QTest>

using OnFailure = SFTPBatch::OnFailure;
using Rename = SFTPBatch::Rename;
using Refusal = std::optional<QString>;
// Test tables keep their cells as QVariant, so both types have to be known to the metatype system
// before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(Refusal)
Q_DECLARE_METATYPE(SFTPBatch)

// The lines a batch writes for names a server may hold, exactly: each path one argument, never
// an option, a comment or a second command, and a batch refused whole where sftp can't be
// given a line.
class TestSftpBatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hostileNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("lines"); // rm, then ls -ln, then rename -l to "/srv/b"
        QTest::addColumn<Refusal>("refusal");
        // Takes two spellings of one path because ls quotes differently from rm and rename; the
        // rows with braces are where the two part.
        const auto lines = [](const QString &quoted, const QString &listed) {
            return QStringList{"rm " + quoted, "ls -ln " + listed,
                               "rename -l " + quoted + " \"/srv/b\""};
        };
        QTest::newRow("plain") << "/srv/a.txt" << lines("\"/srv/a.txt\"", "\"/srv/a.txt\"")
                               << Refusal();
        // The brace gets its backslash inside the double quotes, and only in the ls line: rm and
        // rename must pass the name as it stands, or they would name another file.
        QTest::newRow("braces, expanded by ls alone")
            << "/srv/a {1,2}.txt" << lines("\"/srv/a {1,2}.txt\"", "\"/srv/a \\{1,2}.txt\"")
            << Refusal();
        QTest::newRow("double quotes")
            << "/srv/say \"hi\"" << lines("\"/srv/say \\\"hi\\\"\"", "\"/srv/say \\\"hi\\\"\"")
            << Refusal();
        QTest::newRow("single quote")
            << "/srv/it's" << lines("\"/srv/it's\"", "\"/srv/it's\"") << Refusal();
        QTest::newRow("dollar") << "/srv/$HOME $(id)"
                                << lines("\"/srv/$HOME $(id)\"", "\"/srv/$HOME $(id)\"")
                                << Refusal();
        QTest::newRow("leading dash, absolute")
            << "/srv/-rf" << lines("\"/srv/-rf\"", "\"/srv/-rf\"") << Refusal();
        // A relative name that begins with a dash gets "./" in front, so that it can't be read as
        // an option; the absolute path in the row above needs nothing, as its first character is a
        // slash.
        QTest::newRow("leading dash, relative")
            << "-rf" << lines("\"./-rf\"", "\"./-rf\"") << Refusal();
        QTest::newRow("spaces at both ends")
            << "/srv/ a b " << lines("\"/srv/ a b \"", "\"/srv/ a b \"") << Refusal();
        QTest::newRow("hash, relative")
            << "#note" << lines("\"./#note\"", "\"./#note\"") << Refusal();
        QTest::newRow("hash") << "/srv/#x; rm -rf /"
                              << lines("\"/srv/#x; rm -rf /\"", "\"/srv/#x; rm -rf /\"")
                              << Refusal();
        // Each backslash is doubled, the last one too: a single one before the closing quote would
        // escape that quote and leave the argument open.
        QTest::newRow("backslash")
            << "/srv/a\\b\\" << lines("\"/srv/a\\\\b\\\\\"", "\"/srv/a\\\\b\\\\\"") << Refusal();
        QTest::newRow("glob characters") << "/srv/*?[x]"
                                         << lines("\"/srv/\"\\*\"\"\\?\"\"\\[\"x\"\\]\"\"",
                                                  "\"/srv/\"\\*\"\"\\?\"\"\\[\"x\"\\]\"\"")
                                         << Refusal();
        // No quoting can carry a line feed in a batch, since what follows it would be read as a
        // command of its own. The refusal comes at the first call, rm, so no line is left at all.
        QTest::newRow("line feed")
            << "/srv/a\nput /etc/passwd /tmp" << QStringList() << Refusal(SFTP::lineBreakRefusal());
        QTest::newRow("carriage return")
            << "/srv/a\rb" << QStringList() << Refusal(SFTP::lineBreakRefusal());
        // The longest rm line sftp reads whole (whose ls line is too long, and refused), and
        // one byte more (a two-byte character).
        const QString longest = "/srv/" + QString(SFTPConnection::maxBatchLineBytes - 10, 'x');
        // The path is 5 + (maxBatchLineBytes - 10) bytes, and rm, the space and two quotes add 5,
        // which makes exactly maxBatchLineBytes. The ls line has 4 bytes more for its " -ln", so
        // it is refused and the rename after it is not taken.
        QTest::newRow("the longest rm line") << longest << QStringList{"rm \"" + longest + "\""}
                                             << Refusal(SFTPConnection::tooLong());
        // Counted in characters this line would still fit: 5 + (maxBatchLineBytes - 11) + 1, and 5
        // more for the command. The last character takes two bytes in UTF-8, which makes it one
        // byte too long, so the limit has to be measured on the encoded text.
        QTest::newRow("a line too long")
            << "/srv/" + QString(SFTPConnection::maxBatchLineBytes - 11, 'x') + QChar(0xe9)
            << QStringList() << Refusal(SFTPConnection::tooLong());
    }
    void hostileNames()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, lines);
        QFETCH(Refusal, refusal);
        SFTPBatch batch;
        // The calls are chained whatever happens, since a refused batch takes further calls
        // without adding lines; callers need to look at the refusal only once, at the end.
        batch.rm(path).ls(QStringLiteral("-ln"), path).rename(path, "/srv/b", Rename::Plain);
        QCOMPARE(batch.lines(), lines);
        QCOMPARE(batch.refusal(), refusal);
        // carries() answers for line breaks alone: the rows that are too long are still expected
        // to give true, because length depends on the whole line and not on the path.
        QCOMPARE(SFTPBatch::carries(path), !path.contains('\n') && !path.contains('\r'));
    }

    void verbs_data()
    {
        QTest::addColumn<SFTPBatch>("batch");
        QTest::addColumn<QStringList>("lines");
        const QString a = "/srv/a";
        const QString l = "/home/me/a";
        SFTPBatch::Options all;
        all.append = all.keepDates = all.recursive = true;
        SFTPBatch::Options dates;
        dates.keepDates = true;
        // Options come out in a fixed order, -a, -p, -r, before the paths, and put has the local
        // path first where get has the remote one.
        QTest::newRow("get and put")
            << SFTPBatch().progress().get(a, l).put(l, a, dates).get(a, l, all)
            << QStringList{"progress", "get \"/srv/a\" \"/home/me/a\"",
                           "put -p \"/home/me/a\" \"/srv/a\"",
                           "get -a -p -r \"/srv/a\" \"/home/me/a\""};
        // In an sftp batch a dash before the command keeps a failure from ending the run; it
        // stands directly against the verb, ahead of any options.
        QTest::newRow("a failure that lets the batch go on")
            << SFTPBatch()
                   .rm(a, OnFailure::GoOn)
                   .rmdir(a, OnFailure::GoOn)
                   .mkdir(a, OnFailure::GoOn)
                   .rename(a, l, Rename::Plain, OnFailure::GoOn)
                   .cd(a, OnFailure::GoOn)
                   .ls("-ln", a, OnFailure::GoOn)
            << QStringList{"-rm \"/srv/a\"",    "-rmdir \"/srv/a\"",
                           "-mkdir \"/srv/a\"", "-rename -l \"/srv/a\" \"/home/me/a\"",
                           "-cd \"/srv/a\"",    "-ls -ln \"/srv/a\""};
        QTest::newRow("the working folder")
            << SFTPBatch().cd(a).pwd().ls("-lan") << QStringList{"cd \"/srv/a\"", "pwd", "ls -lan"};
        // Owners are written in decimal but modes in octal: 04755 has to come out as 4755, not as
        // its decimal value 2541. Zero is an ordinary value in both and must not be dropped.
        QTest::newRow("owners and modes")
            << SFTPBatch().chown(1000, a, OnFailure::GoOn).chgrp(0, a).chmod(04755, a).chmod(0, a)
            << QStringList{"-chown 1000 \"/srv/a\"", "chgrp 0 \"/srv/a\"", "chmod 4755 \"/srv/a\"",
                           "chmod 0 \"/srv/a\""};
        // Link::Itself adds -h, placed after the verb and before the number. Followed gives the
        // same line as leaving the argument out.
        QTest::newRow("owners of a link itself")
            << SFTPBatch()
                   .chown(1000, a, OnFailure::Stop, SFTPBatch::Link::Itself)
                   .chgrp(50, a, OnFailure::GoOn, SFTPBatch::Link::Itself)
                   .chown(7, a, OnFailure::Stop, SFTPBatch::Link::Followed)
            << QStringList{"chown -h 1000 \"/srv/a\"", "-chgrp -h 50 \"/srv/a\"",
                           "chown 7 \"/srv/a\""};
        // A replacing rename is the one without -l; with the flag, sftp uses the plain protocol
        // rename instead of the POSIX one that overwrites its target.
        QTest::newRow("replacing rename and copy")
            << SFTPBatch().rename(a, "/srv/b", Rename::Replacing).copy(a, "/srv/c")
            << QStringList{"rename \"/srv/a\" \"/srv/b\"", "copy \"/srv/a\" \"/srv/c\""};
        QTest::newRow("appended") << SFTPBatch().pwd().append(SFTPBatch().rm(a))
                                  << QStringList{"pwd", "rm \"/srv/a\""};
    }
    void verbs()
    {
        QFETCH(SFTPBatch, batch);
        QFETCH(QStringList, lines);
        QCOMPARE(batch.lines(), lines);
        QVERIFY(!batch.refused());
    }

    // A refused batch takes no line after the refusal, so that no part of it runs; the first
    // reason is the one it gives.
    void refusedWhole()
    {
        SFTPBatch batch;
        // Only pwd comes before the refusal. The two rm calls after it leave neither a line nor a
        // new reason, though the last one names a harmless path.
        batch.pwd().get("/srv/a\nb", "/tmp/x").rm("/srv/" + QString(3000, 'x')).rm("/srv/c");
        QCOMPARE(batch.lines(), QStringList{"pwd"});
        QCOMPARE(batch.refusal(), Refusal(SFTP::lineBreakRefusal()));

        SFTPBatch fine;
        fine.rm("/srv/a");
        // Appending a refused batch takes none of its lines, not even the pwd it accepted before
        // its refusal, and passes the refusal on, so the later rm is dropped as well.
        fine.append(batch).rm("/srv/d");
        QCOMPARE(fine.lines(), QStringList{"rm \"/srv/a\""});
        QCOMPARE(fine.refusal(), Refusal(SFTP::lineBreakRefusal()));
    }

    // Each file's lines a unit of their own from the least count on (a file with no lines
    // too, so that each file keeps its place), else one after another; a refused file
    // refuses the batch.
    void appendUnits_data()
    {
        QTest::addColumn<QList<SFTPBatch>>("files");
        QTest::addColumn<int>("least");
        QTest::addColumn<QStringList>("lines"); // after "progress", which the first unit takes
        QTest::addColumn<Refusal>("refusal");
        SFTPBatch a;
        a.put("/l/a", "/srv/.a").rename("/srv/.a", "/srv/a", Rename::Plain);
        SFTPBatch b;
        b.get("/srv/b", "/l/b");
        const QString unit = SFTPBatch::UnitMark;
        const QString gathered = SFTPBatch::GatheredMark;
        const QStringList aLines{"put \"/l/a\" \"/srv/.a\"", "rename -l \"/srv/.a\" \"/srv/a\""};
        const QString bLine = "get \"/srv/b\" \"/l/b\"";
        // Two files against a least count of 3: the lines follow one another with no marks,
        // neither for units nor for their end.
        QTest::newRow("fewer than the least")
            << QList<SFTPBatch>{a, b} << 3 << aLines + QStringList{bLine} << Refusal();
        // The empty file counts towards the least and still gets its mark, hence the two marks in
        // a row before the line of b. The gathered mark closes the run.
        QTest::newRow("as many as the least")
            << QList<SFTPBatch>{a, SFTPBatch(), b} << 3
            << QStringList{unit, SFTPBatch::ProgressLine} + aLines +
                   QStringList{unit, unit, bLine, gathered}
            << Refusal();
        // With nothing to append, not even the gathered mark is written, so the batch is left with
        // its progress line alone.
        QTest::newRow("no files") << QList<SFTPBatch>() << 3 << QStringList() << Refusal();
        SFTPBatch broken;
        broken.get("/srv/c\nd", "/l/c");
        // The mark for the second unit is already written when the broken file refuses the batch;
        // b and the closing mark never follow. The lines alone look usable, so the refusal has to
        // be checked.
        QTest::newRow("a refused file")
            << QList<SFTPBatch>{a, broken, b} << 2
            << QStringList{unit, SFTPBatch::ProgressLine} + aLines + QStringList{unit}
            << Refusal(SFTP::lineBreakRefusal());
    }
    void appendUnits()
    {
        QFETCH(QList<SFTPBatch>, files);
        QFETCH(int, least);
        QFETCH(QStringList, lines);
        QFETCH(Refusal, refusal);
        SFTPBatch batch;
        batch.progress().appendUnits(files, least);
        // With units the progress line is expected inside the first one, where the rows spell it
        // out; without them it stays in front and is added here.
        const bool units = lines.contains(SFTPBatch::UnitMark);
        QCOMPARE(batch.lines(), units ? lines : QStringList{SFTPBatch::ProgressLine} + lines);
        QCOMPARE(batch.refusal(), refusal);
    }

    // The meter of a batch with units goes into its first unit, so that only one session of a
    // spread run draws it, whether the units come one by one or in an appended batch; where
    // something is sent before the units, it stays to show that.
    void meterInFirstUnit_data()
    {
        QTest::addColumn<SFTPBatch>("batch");
        QTest::addColumn<QStringList>("lines");
        const QString unit = SFTPBatch::UnitMark;
        const QString meter = SFTPBatch::ProgressLine;
        const QString mkdir = "mkdir \"/srv/t\"";
        const QString putA = "put \"/l/a\" \"/srv/t/a\"";
        const QString putB = "put \"/l/b\" \"/srv/t/b\"";
        // mkdir sends nothing, so the meter may move past it into the first unit; a put in the
        // same place would hold it back.
        QTest::newRow("units added") << SFTPBatch()
                                            .progress()
                                            .mkdir("/srv/t")
                                            .unit()
                                            .put("/l/a", "/srv/t/a")
                                            .unit()
                                            .put("/l/b", "/srv/t/b")
                                     << QStringList{mkdir, unit, meter, putA, unit, putB};
        SFTPBatch units;
        units.unit().put("/l/a", "/srv/t/a").unit().put("/l/b", "/srv/t/b");
        QTest::newRow("units appended") << SFTPBatch().progress().mkdir("/srv/t").append(units)
                                        << QStringList{mkdir, unit, meter, putA, unit, putB};
        QTest::newRow("sent before the units")
            << SFTPBatch().progress().put("/l/a", "/srv/t/a").unit().put("/l/b", "/srv/t/b")
            << QStringList{meter, putA, unit, putB};
        QTest::newRow("no meter") << SFTPBatch().mkdir("/srv/t").append(units)
                                  << QStringList{mkdir, unit, putA, unit, putB};
        QTest::newRow("no units") << SFTPBatch().progress().put("/l/a", "/srv/t/a")
                                  << QStringList{meter, putA};
    }
    void meterInFirstUnit()
    {
        QFETCH(SFTPBatch, batch);
        QFETCH(QStringList, lines);
        QCOMPARE(batch.lines(), lines);
        // Run whole, the meter still comes before anything is sent.
        const QStringList whole = SpreadBatch::whole(batch.lines());
        const qsizetype meter = whole.indexOf(SFTPBatch::ProgressLine);
        const qsizetype sent = whole.indexOf(QRegularExpression(QStringLiteral("put .*")));
        // A missing meter gives index -1, which passes the order check by itself; the last
        // comparison ties that case to rows that expect no meter.
        QVERIFY(sent >= 0);
        QVERIFY(meter < sent);
        QCOMPARE(meter < 0, !lines.contains(SFTPBatch::ProgressLine));
    }

    // Units of work dealt out to sessions that run at once: the lines before them first, each
    // unit whole in one lane, in turn, the lines after them last, and the meter in the first
    // lane alone.
    void spread_data()
    {
        QTest::addColumn<SFTPBatch>("batch");
        QTest::addColumn<int>("lanes");
        // Empty: not spread. Else the parts: before, each lane, after ("|" between lines).
        QTest::addColumn<QStringList>("parts");
        // Every unit puts a file under a dotted name and then renames it, so its two lines depend
        // on each other and would break if dealt to different lanes. gathered() keeps the final
        // rename out of the last unit.
        const auto units = [](int count) {
            SFTPBatch batch;
            batch.progress().mkdir("/srv/t");
            for (int unit = 0; unit < count; ++unit)
                batch.unit()
                    .put(QStringLiteral("/l/%1").arg(unit), QStringLiteral("/srv/t/.%1").arg(unit))
                    .rename(QStringLiteral("/srv/t/.%1").arg(unit),
                            QStringLiteral("/srv/t/%1").arg(unit), Rename::Plain);
            return batch.gathered().rename("/srv/t", "/srv/u", Rename::Plain);
        };
        const auto unit = [](int n) {
            return QStringLiteral("put \"/l/%1\" \"/srv/t/.%1\"|rename -l \"/srv/t/.%1\" "
                                  "\"/srv/t/%1\"")
                .arg(n);
        };
        const QString before = QStringLiteral("mkdir \"/srv/t\"");
        const QString after = QStringLiteral("rename -l \"/srv/t\" \"/srv/u\"");
        // Unit n goes to lane n % 3: units 0 and 3 to the first, 1 and 4 to the second, 2 alone to
        // the third.
        QTest::newRow("five units in three lanes")
            << units(5) << 3
            << QStringList{before, "progress|" + unit(0) + "|" + unit(3), unit(1) + "|" + unit(4),
                           unit(2), after};
        // No empty lanes are made: two units with four lanes allowed give two lanes.
        QTest::newRow("fewer units than lanes")
            << units(2) << 4 << QStringList{before, "progress|" + unit(0), unit(1), after};
        QTest::newRow("one unit") << units(1) << 4 << QStringList();
        QTest::newRow("one lane") << units(5) << 1 << QStringList();
        QTest::newRow("no units") << SFTPBatch().progress().put("/l/a", "/srv/a") << 4
                                  << QStringList();
        SFTPBatch moved;
        // A working folder belongs to one sftp session, so a cd before the units would not hold in
        // the lanes; such a batch must run whole.
        moved.cd("/srv").append(units(3));
        QTest::newRow("a folder changed before the units") << moved << 4 << QStringList();
        SFTPBatch twice = units(2);
        // A second run of units after the first was gathered doesn't fit the scheme of before,
        // lanes and after, so the batch is not spread.
        twice.unit().put("/l/b", "/srv/b").unit().put("/l/c", "/srv/c").gathered();
        QTest::newRow("two runs of units") << twice << 4 << QStringList();
        SFTPBatch bare;
        bare.unit().get("/srv/a", "/l/a").unit().get("/srv/b", "/l/b").gathered();
        QTest::newRow("no meter, nothing before or after")
            << bare << 4
            << QStringList{QString(), "get \"/srv/a\" \"/l/a\"", "get \"/srv/b\" \"/l/b\"",
                           QString()};
    }
    void spread()
    {
        QFETCH(SFTPBatch, batch);
        QFETCH(int, lanes);
        QFETCH(QStringList, parts);
        const std::optional<SpreadBatch> spread = SpreadBatch::of(batch.runnable(), lanes);
        const auto joined = [](const QStringList &lines) { return lines.join(QLatin1Char('|')); };
        // Run whole, the marks go and nothing else does.
        QStringList unmarked = batch.lines();
        unmarked.removeAll(SFTPBatch::UnitMark);
        unmarked.removeAll(SFTPBatch::GatheredMark);
        QCOMPARE(SpreadBatch::whole(batch.lines()), unmarked);
        if (parts.isEmpty()) {
            QVERIFY(!spread);
            return;
        }
        QVERIFY(spread);
        QStringList made;
        const auto part = [&](const QStringList &lines) {
            // An empty part becomes an empty string rather than being left out, so the first and
            // last entries keep their places in the comparison.
            return lines.isEmpty() ? QString() : joined(spread->part(lines));
        };
        // Since the lanes are added one by one between the two outer parts, the comparison checks
        // their number and order as well as their lines.
        made << part(spread->before);
        for (const QStringList &lane : std::as_const(spread->lanes))
            made << part(lane);
        made << part(spread->after);
        QCOMPARE(made, parts);
    }
};

QTEST_GUILESS_MAIN(TestSftpBatch)
#include "tst_sftpbatch.moc"
