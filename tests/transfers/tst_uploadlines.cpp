#include "LocalFileBytes.h"
#include "remote/RemoteFile.h"
#include "remote/RemoteOperations.h"
#include "remote/RemoteText.h"
#include "remote/SFTPConnection.h"
#include "remote/SFTPText.h"
#include "remote/SpreadBatch.h"
#include "remote/TempName.h"
#include "transfers/ExistingFile.h"
#include "transfers/FolderSpread.h"
#include "transfers/UploadLines.h"
#include "transfers/UploadSurvey.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

using OptionalRow = std::optional<RemoteFile>;
using OptionalFile = std::optional<UploadSurvey::File>;

Q_DECLARE_METATYPE(ExistingFile)
Q_DECLARE_METATYPE(OptionalRow)
Q_DECLARE_METATYPE(OptionalFile)

namespace {

using LocalFileBytes::writeMakingFolders;

const QString Local = QStringLiteral("/home/me/site");
const QString Target = QStringLiteral("/srv/site");
// The server's listed date of the files here; a day-only one holds that day's midnight.
const QDateTime Listed(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
const QDateTime ListedDay(QDate(2026, 3, 1), QTime(0, 0), QTimeZone::utc());

RemoteFile row(const QString &mode, qint64 size, const QDateTime &modified = Listed,
               const QString &owner = QStringLiteral("1001"),
               const QString &group = QStringLiteral("1002"))
{
    RemoteFile file;
    file.name = QStringLiteral("a.txt");
    file.kind = mode.startsWith(QLatin1Char('d'))   ? RemoteFile::Kind::Folder
                : mode.startsWith(QLatin1Char('l')) ? RemoteFile::Kind::Link
                                                    : RemoteFile::Kind::File;
    file.mode = mode;
    file.size = size;
    file.modified = modified;
    file.dayOnly = modified.time() == QTime(0, 0);
    file.owner = owner;
    file.group = group;
    return file;
}

RemoteFile regular(qint64 size = 1000, const QDateTime &modified = Listed)
{
    return row(QStringLiteral("-rw-r--r--"), size, modified);
}

// The file "a.txt" of the uploaded folder: its local size and time, and what the server has.
UploadSurvey::File file(qint64 size, const QDateTime &modified, const OptionalRow &there)
{
    return {Target + QStringLiteral("/a.txt"), Local + QStringLiteral("/a.txt"), size, modified,
            there};
}

// A merged folder: there on the server, with one subfolder there and one to make.
UploadSurvey survey(const UploadSurvey::File &only)
{
    UploadSurvey made;
    made.folders = {{Target, true},
                    {Target + QStringLiteral("/old"), true},
                    {Target + QStringLiteral("/new"), false}};
    made.files = {only};
    return made;
}

// The lines, with the words L, S, T and A standing for the quoted local file, the server
// file, its temporary and its aside name; the hidden names' tags are matched, each the same
// tag every time.
QString pattern(const QStringList &lines)
{
    const QString hidden =
        QRegularExpression::escape(QStringLiteral("\"/srv/site/.a.txt.quillmere-"));
    const QHash<QString, QString> paths{
        {QStringLiteral("L"), QStringLiteral("\"/home/me/site/a.txt\"")},
        {QStringLiteral("S"), QStringLiteral("\"/srv/site/a.txt\"")}};
    QSet<QString> named;
    QStringList made;
    for (const QString &line : lines) {
        QStringList words;
        for (const QString &word : line.split(QLatin1Char(' '))) {
            if (paths.contains(word)) {
                words.append(QRegularExpression::escape(paths.value(word)));
            } else if (word == QLatin1String("T") || word == QLatin1String("A")) {
                const QString tag = named.contains(word) ? QStringLiteral("\\k<%1>")
                                                         : QStringLiteral("(?<%1>[0-9A-F]{6})");
                words.append(hidden + tag.arg(word) + QLatin1Char('"'));
                named.insert(word);
            } else {
                words.append(QRegularExpression::escape(word));
            }
        }
        made.append(words.join(QLatin1Char(' ')));
    }
    return QLatin1Char('^') + made.join(QLatin1Char('\n')) + QLatin1Char('$');
}

void compareLines(const QStringList &made, const QStringList &expected)
{
    const QRegularExpression expression(pattern(expected));
    QVERIFY(expression.isValid());
    const QRegularExpressionMatch match = expression.match(made.join(QLatin1Char('\n')));
    QVERIFY2(match.hasMatch(),
             qPrintable(QStringLiteral("made:\n%1\nexpected:\n%2")
                            .arg(made.join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')))));
    if (!match.captured(QStringLiteral("T")).isEmpty() &&
        !match.captured(QStringLiteral("A")).isEmpty())
        QVERIFY(match.captured(QStringLiteral("T")) != match.captured(QStringLiteral("A")));
}

const QStringList Replaced{"put -p L T", "-chown 1001 T", "-chgrp 1002 T", "rename T S"};
const QStringList Appended{"put -a -p L S"};
// A new file: to its temporary name, which takes the file's only where that is still free.
const QStringList New{"put -p L T", "rename -l T S"};
const QStringList NewInPlace{"put -p L S"};

// The lines of a batch without its first ("progress") and the new folder's of survey(): made
// in place, or in a hidden folder that takes its name at the end.
QStringList withoutNewFolder(QStringList lines, bool inPlace)
{
    const QString folder = QStringLiteral("\"/srv/site/new\"");
    if (lines.value(0) != QLatin1String("progress"))
        return {QStringLiteral("no progress line")};
    if (inPlace) {
        if (lines.value(1) != QStringLiteral("mkdir ") + folder)
            return {QStringLiteral("no mkdir of the new folder")};
        return lines.mid(2);
    }
    const QRegularExpression made(
        QStringLiteral("^mkdir (\"/srv/site/\\.new\\.quillmere-[0-9A-F]{6}\")$"));
    const QRegularExpressionMatch match = made.match(lines.value(1));
    if (!match.hasMatch() || lines.constLast() != QStringLiteral("rename -l ") + match.captured(1) +
                                                      QLatin1Char(' ') + folder)
        return {QStringLiteral("no hidden new folder")};
    return lines.mid(2, lines.size() - 3);
}

} // namespace

// The lines of a folder upload made from its survey, and the survey's walk of a local folder
// and its reading of the server's listings.
class TestUploadLines : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A merge's first batch: "progress", the missing folders, then each file the policy sends;
    // over a regular file through a temporary name that takes the old owner and group (and
    // mode, when the local one does not travel), over a link only under Replace and without
    // taking anything of it over.
    void merge_data()
    {
        QTest::addColumn<UploadSurvey::File>("local");
        QTest::addColumn<ExistingFile>("choice");
        QTest::addColumn<bool>("keepDates");
        QTest::addColumn<bool>("posixRename");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("inPlace");
        const auto later = [](qint64 seconds, const QDateTime &from = Listed) {
            return from.addSecs(seconds);
        };
        const ExistingFile skip = ExistingFile::Skip;
        const ExistingFile replace = ExistingFile::Replace;
        const ExistingFile newer = ExistingFile::Newer;
        const ExistingFile size = ExistingFile::Size;
        QTest::newRow("new file") << file(10, later(0), {}) << skip << true << true << New << false;
        QTest::newRow("new file, dates stay") << file(10, later(0), {}) << skip << false << true
                                              << QStringList{"put L T", "rename -l T S"} << false;
        // A merge an earlier release began wrote new items under their names.
        QTest::newRow("new file, in place")
            << file(10, later(0), {}) << skip << true << true << NewInPlace << true;
        QTest::newRow("over a regular file")
            << file(10, later(0), regular()) << replace << true << true << Replaced << false;
        QTest::newRow("over a regular file, local mode stays")
            << file(10, later(0), regular()) << replace << false << true
            << QStringList{"put L T", "-chown 1001 T", "-chgrp 1002 T", "chmod 644 T", "rename T S"}
            << false;
        QTest::newRow("over a file whose owner is a name")
            << file(10, later(0),
                    row(QStringLiteral("-rw-r-----"), 1000, Listed, QStringLiteral("ann"),
                        QStringLiteral("staff")))
            << replace << false << true << QStringList{"put L T", "chmod 640 T", "rename T S"}
            << false;
        QTest::newRow("over a link under Replace")
            << file(10, later(0), row(QStringLiteral("lrwxrwxrwx"), 12)) << replace << true << true
            << QStringList{"put -p L T", "rename T S"} << false;
        QTest::newRow("over a link under Size")
            << file(10, later(0), row(QStringLiteral("lrwxrwxrwx"), 12)) << size << true << true
            << QStringList() << false;
        // Under Replace the file must go: its put fails on the folder with sftp's message
        // instead of the upload ending as done without it.
        QTest::newRow("over a folder under Replace")
            << file(10, later(0), row(QStringLiteral("drwxr-xr-x"), 4096)) << replace << true
            << true << New << false;
        QTest::newRow("over a folder under Size")
            << file(10, later(0), row(QStringLiteral("drwxr-xr-x"), 4096)) << size << true << true
            << QStringList() << false;
        QTest::newRow("skip") << file(10, later(99999), regular()) << skip << true << true
                              << QStringList() << false;
        QTest::newRow("newer by 59 s")
            << file(10, later(59), regular()) << newer << true << true << QStringList() << false;
        QTest::newRow("newer by 60 s")
            << file(10, later(60), regular()) << newer << true << true << Replaced << false;
        QTest::newRow("newer than a day-only date by a day less 1 s")
            << file(10, later(86399, ListedDay), regular(1000, ListedDay)) << newer << true << true
            << QStringList() << false;
        QTest::newRow("newer than a day-only date by a day")
            << file(10, later(86400, ListedDay), regular(1000, ListedDay)) << newer << true << true
            << Replaced << false;
        QTest::newRow("older") << file(10, later(-3600), regular()) << newer << true << true
                               << QStringList() << false;
        QTest::newRow("size equal")
            << file(1000, later(0), regular()) << size << true << true << QStringList() << false;
        QTest::newRow("size differs")
            << file(1001, later(0), regular()) << size << true << true << Replaced << false;
        QTest::newRow("no posix-rename: the old file moves aside")
            << file(10, later(0), regular()) << replace << true << false
            << QStringList{"put -p L T",     "-chown 1001 T",  "-chgrp 1002 T",
                           "-rename -l S A", "-rename -l T S", "-rename -l A S",
                           "mkdir T",        "-rmdir T",       "-rm A"}
            << false;
    }
    void merge()
    {
        QFETCH(UploadSurvey::File, local);
        QFETCH(ExistingFile, choice);
        QFETCH(bool, keepDates);
        QFETCH(bool, posixRename);
        QFETCH(QStringList, lines);
        QFETCH(bool, inPlace);
        UploadLines made;
        made.keepDates = keepDates;
        made.posixRename = posixRename;
        made.newInPlace = inPlace;
        const UploadLines::Made merged = made.merge(survey(local), choice);
        QCOMPARE(merged.leftOut, QList<UploadLines::LeftOut>());
        compareLines(withoutNewFolder(merged.batch.lines(), inPlace), lines);
        // What goes through a temporary name is named with its local item, for a resume or a
        // clearing to remove: the file's, and the new folder's hidden folder.
        const bool throughTemporary = lines.contains(QStringLiteral("rename T S")) ||
                                      lines.contains(QStringLiteral("-rename -l T S")) ||
                                      lines.contains(QStringLiteral("rename -l T S"));
        QCOMPARE(merged.temporaries.size(), (throughTemporary ? 1 : 0) + (inPlace ? 0 : 1));
        for (const UploadTemporary &temp : merged.temporaries) {
            QVERIFY(merged.batch.lines()
                        .join(QLatin1Char('\n'))
                        .contains(QLatin1Char('"') + temp.path));
            QCOMPARE(temp.local,
                     temp.path.contains(QLatin1String(".a.txt.")) ? local.local : QString());
        }
    }

    // The batch that finishes an interrupted merge. Where new files went straight to their
    // names (a merge an earlier release began), a partial file is appended to only while the
    // local file's stamp from the first survey proves it unchanged and nothing but the earlier
    // run can have written it; otherwise what must go is sent whole. Where they went through
    // temporary names, a file under its own name is whole: the earlier run's, or someone
    // else's, which the policy decides about.
    void resumed_data()
    {
        QTest::addColumn<OptionalFile>("first");
        QTest::addColumn<UploadSurvey::File>("fresh");
        QTest::addColumn<ExistingFile>("choice");
        QTest::addColumn<bool>("posixRename");
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<QStringList>("lines");
        const QDateTime local = Listed.addDays(2);
        const QDateTime written = Listed.addDays(3);
        const UploadSurvey::File sentNew = file(1000, local, {});
        const ExistingFile skip = ExistingFile::Skip;
        const ExistingFile replace = ExistingFile::Replace;
        const QStringList aside{"put -p L T",     "-chown 1001 T",  "-chgrp 1002 T",
                                "-rename -l S A", "-rename -l T S", "-rename -l A S",
                                "mkdir T",        "-rmdir T",       "-rm A"};
        for (const bool inPlace : {true, false}) {
            const auto named = [inPlace](const char *name) {
                return QByteArray(name) + (inPlace ? ", in place" : "");
            };
            const QStringList sentAgain = inPlace ? NewInPlace : New;
            // Made new by the first run.
            QTest::newRow(named("partial, local unchanged"))
                << OptionalFile(sentNew) << file(1000, local, regular(400, written)) << skip << true
                << inPlace << (inPlace ? Appended : QStringList());
            QTest::newRow(named("complete"))
                << OptionalFile(sentNew) << file(1000, local, regular(1000, written)) << skip
                << true << inPlace << QStringList();
            QTest::newRow(named("longer on the server"))
                << OptionalFile(sentNew) << file(1000, local, regular(1500, written)) << skip
                << true << inPlace << (inPlace ? Replaced : QStringList());
            QTest::newRow(named("longer on the server, under Replace"))
                << OptionalFile(sentNew) << file(1000, local, regular(1500, written)) << replace
                << true << inPlace << Replaced;
            QTest::newRow(named("local changed size"))
                << OptionalFile(sentNew) << file(1200, local, regular(400, written)) << skip << true
                << inPlace << (inPlace ? Replaced : QStringList());
            QTest::newRow(named("local changed time"))
                << OptionalFile(sentNew) << file(1000, local.addSecs(1), regular(400, written))
                << skip << true << inPlace << (inPlace ? Replaced : QStringList());
            QTest::newRow(named("not on the server yet"))
                << OptionalFile(sentNew) << file(1000, local, {}) << skip << true << inPlace
                << sentAgain;
            QTest::newRow(named("no first survey: partial sent whole"))
                << OptionalFile() << file(1000, local, regular(400, written)) << replace << true
                << inPlace << Replaced;
            QTest::newRow(named("partial, no posix-rename"))
                << OptionalFile() << file(1000, local, regular(400, written)) << replace << false
                << inPlace << aside;
            // On the server before the first run.
            QTest::newRow(named("left out the first time"))
                << OptionalFile(file(1000, local, regular()))
                << file(1000, local, regular(400, written)) << skip << true << inPlace
                << QStringList();
            QTest::newRow(named("replaced the first time, still untouched"))
                << OptionalFile(file(1000, local, regular())) << file(1000, local, regular())
                << replace << true << inPlace << Replaced;
            QTest::newRow(named("replaced the first time, shorter from someone else since"))
                << OptionalFile(file(1000, local, regular()))
                << file(1000, local, regular(400, written)) << replace << true << inPlace
                << Replaced;
            QTest::newRow(named("replaced the first time, now complete"))
                << OptionalFile(file(1000, local, regular()))
                << file(1000, local, regular(1000, written)) << replace << true << inPlace
                << QStringList();
            QTest::newRow(named("replaced the first time, gone since"))
                << OptionalFile(file(1000, local, regular())) << file(1000, local, {}) << replace
                << true << inPlace << sentAgain;
        }
    }
    void resumed()
    {
        QFETCH(OptionalFile, first);
        QFETCH(UploadSurvey::File, fresh);
        QFETCH(ExistingFile, choice);
        QFETCH(bool, posixRename);
        QFETCH(bool, inPlace);
        QFETCH(QStringList, lines);
        UploadLines made;
        made.posixRename = posixRename;
        made.newInPlace = inPlace;
        std::optional<UploadSurvey> earlier;
        if (first)
            earlier = survey(*first);
        const UploadLines::Made resumed = made.resumed(survey(fresh), earlier, choice);
        QCOMPARE(resumed.leftOut, QList<UploadLines::LeftOut>());
        compareLines(withoutNewFolder(resumed.batch.lines(), inPlace), lines);
    }

    // A merge restored after a quit knows only the stamps of the server files it met, never
    // the local ones: a server file that is still as it was is replaced whole. What it finds
    // partial it sends whole where it began in place; where it began through temporary names,
    // what stands under a file's name is whole, and the policy decides.
    void resumedRestored()
    {
        const QDateTime local = Listed.addDays(2);
        const UploadSurvey first = survey(file(1000, local, regular()));
        const QMap<QString, QueuedTransfer::Stamp> before = first.before();
        QCOMPARE(before, (QMap<QString, QueuedTransfer::Stamp>{
                             {Target + QStringLiteral("/a.txt"), {1000, Listed}}}));
        const UploadSurvey restored = UploadSurvey::fromBefore(before);
        QCOMPARE(restored.before(), before);

        for (const bool inPlace : {true, false}) {
            UploadLines made;
            made.newInPlace = inPlace;
            const UploadLines::Made untouched =
                made.resumed(survey(file(1000, local, regular())), restored, ExistingFile::Replace);
            compareLines(withoutNewFolder(untouched.batch.lines(), inPlace), Replaced);

            const UploadSurvey other =
                UploadSurvey::fromBefore({{Target + QStringLiteral("/other.txt"), {5, Listed}}});
            const UploadLines::Made partial =
                made.resumed(survey(file(1000, local, regular(400, Listed.addDays(3)))), other,
                             ExistingFile::Skip);
            compareLines(withoutNewFolder(partial.batch.lines(), inPlace),
                         inPlace ? Replaced : QStringList());
        }
    }

    // A name that no batch line can carry (a line break, a line too long for sftp) is left
    // out, named with why, while the rest goes; a new folder that holds one goes whole, sftp
    // walking it itself.
    void leftOut()
    {
        const QString lineBreak = SFTP::lineBreakRefusal();
        // A name of 255 "*" (four characters each on a line) goes through its short temporary
        // name; from a local folder of such a name as well, its line is too long.
        const QString longName(255, u'*');
        const QString longPath = Target + QStringLiteral("/old/") + longName;
        UploadSurvey broken = survey(file(10, Listed, {}));
        broken.files.append({Target + QStringLiteral("/a\nb"), Local + QStringLiteral("/a\nb"), 10,
                             Listed, std::nullopt});
        broken.files.append({longPath,
                             Local + QLatin1Char('/') + longName + QLatin1Char('/') + longName, 10,
                             Listed, regular(1000, Listed)});
        broken.files.append({Target + QLatin1Char('/') + longName,
                             Local + QLatin1Char('/') + longName, 10, Listed, std::nullopt});
        for (const bool resumed : {false, true}) {
            const UploadLines::Made made =
                resumed ? UploadLines().resumed(broken, std::nullopt, ExistingFile::Replace)
                        : UploadLines().merge(broken, ExistingFile::Replace);
            QCOMPARE(made.leftOut,
                     (QList<UploadLines::LeftOut>{{Target + QStringLiteral("/a\nb"), lineBreak},
                                                  {longPath, SFTPConnection::tooLong()}}));
            const QStringList lines = withoutNewFolder(made.batch.lines(), false);
            QCOMPARE(lines.size(), New.size() * 2);
            compareLines(lines.mid(0, New.size()), New);
            QVERIFY2(
                lines.at(New.size()).startsWith(QStringLiteral("put -p \"/home/me/site/\"\\*")),
                qPrintable(lines.at(New.size())));
            QVERIFY2(lines.at(New.size() + 1).endsWith(QStringLiteral("\"\\*\"\"")),
                     qPrintable(lines.at(New.size() + 1)));
        }

        UploadSurvey folder = survey(file(10, Listed, {}));
        folder.folders.last().local = Local + QStringLiteral("/new");
        folder.files.append({Target + QStringLiteral("/new/a\nb"),
                             Local + QStringLiteral("/new/a\nb"), 10, Listed, std::nullopt});
        const UploadLines::Made whole = UploadLines().merge(folder, ExistingFile::Skip);
        QCOMPARE(whole.leftOut, QList<UploadLines::LeftOut>());
        QCOMPARE(whole.temporaries.size(), 2);
        const auto folderTemp = std::find_if(
            whole.temporaries.cbegin(), whole.temporaries.cend(), [](const UploadTemporary &temp) {
                return temp.local == Local + QStringLiteral("/new");
            });
        QVERIFY(folderTemp != whole.temporaries.cend());
        const QString temp = QLatin1Char('"') + folderTemp->path + QLatin1Char('"');
        QCOMPARE(whole.batch.lines().mid(whole.batch.lines().size() - 2),
                 (QStringList{"put -p -r \"/home/me/site/new\" " + temp,
                              "rename -l " + temp + " \"/srv/site/new\""}));

        UploadSurvey newLine = survey(file(10, Listed, {}));
        newLine.folders.last().path = Target + QStringLiteral("/new\nline");
        newLine.folders.last().local = Local + QStringLiteral("/new\nline");
        const UploadLines::Made refused = UploadLines().merge(newLine, ExistingFile::Skip);
        QCOMPARE(refused.leftOut,
                 (QList<UploadLines::LeftOut>{{Target + QStringLiteral("/new\nline"), lineBreak}}));
        compareLines(refused.batch.lines().mid(1), New);
        QCOMPARE(UploadLines::leftOutMessage(refused.leftOut, Target),
                 QStringLiteral("“new<U+000A>line” was left out: ") + lineBreak);
    }

    // Nothing goes into a folder whose entries the survey could not tell; it is named once,
    // with everything in it.
    void unknownFolder()
    {
        UploadSurvey made = survey(file(10, Listed, {}));
        made.folders[1].there = true;
        made.files.append({Target + QStringLiteral("/old/b"), Local + QStringLiteral("/old/b"), 1,
                           Listed, std::nullopt});
        made.files.append({Target + QStringLiteral("/old/c"), Local + QStringLiteral("/old/c"), 1,
                           Listed, std::nullopt});
        made.unknown = {Target + QStringLiteral("/old")};
        const UploadLines::Made merged = UploadLines().merge(made, ExistingFile::Replace);
        QCOMPARE(merged.leftOut, (QList<UploadLines::LeftOut>{{Target + QStringLiteral("/old"),
                                                               UploadLines::unknownFolder()}}));
        compareLines(withoutNewFolder(merged.batch.lines(), false), New);
    }

    // The walk lists hidden items and follows no link: a link to a file or to a folder is left
    // out with everything behind it. Each folder comes before what it holds. A name that is
    // not UTF-8 is listed by its exact bytes (as RemoteText carries them).
    void walk()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.filePath(QStringLiteral("site"));
        QVERIFY(writeMakingFolders(root + QStringLiteral("/a.txt"), "aaa"));
        QVERIFY(writeMakingFolders(root + QStringLiteral("/.hidden"), "h"));
        QVERIFY(writeMakingFolders(root + QStringLiteral("/sub/b"), "bbbb"));
        QVERIFY(writeMakingFolders(root + QStringLiteral("/sub/deeper/c"), ""));
        QVERIFY(writeMakingFolders(root + QStringLiteral("/.dots/d"), "dd"));
        QVERIFY(writeMakingFolders(dir.filePath(QStringLiteral("outside/e")), "e"));
        QVERIFY(QFile::link(root + QStringLiteral("/a.txt"), root + QStringLiteral("/to-file")));
        QVERIFY(QFile::link(root + QStringLiteral("/sub"), root + QStringLiteral("/to-folder")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside")),
                            root + QStringLiteral("/sub/to-outside")));
        const QByteArray odd("odd\xffname");
        {
            std::ofstream file((QFile::encodeName(root) + "/sub/" + odd).toStdString());
            file << "odd";
            QVERIFY(bool(file));
        }

        const UploadSurvey walked = UploadSurvey::walk(root, Target);
        QStringList folders;
        for (const UploadSurvey::Folder &folder : walked.folders) {
            QVERIFY(!folder.there);
            folders.append(folder.path);
        }
        QCOMPARE(folders.value(0), Target);
        for (qsizetype at = 1; at < folders.size(); ++at) {
            const QString parent =
                folders.at(at).left(folders.at(at).lastIndexOf(QLatin1Char('/')));
            QVERIFY2(folders.indexOf(parent) >= 0 && folders.indexOf(parent) < at,
                     qPrintable(folders.join(QLatin1Char(' '))));
        }
        folders.sort();
        QCOMPARE(folders, (QStringList{Target, Target + QStringLiteral("/.dots"),
                                       Target + QStringLiteral("/sub"),
                                       Target + QStringLiteral("/sub/deeper")}));

        QStringList files;
        for (const UploadSurvey::File &file : walked.files) {
            QVERIFY(!file.there);
            QCOMPARE(file.local, root + file.path.mid(Target.size()));
            const std::optional<QueuedTransfer::Stamp> stamp =
                QueuedTransfer::Stamp::of(file.local);
            QVERIFY2(stamp, qPrintable(file.local));
            QCOMPARE(file.size, stamp->size);
            QCOMPARE(file.modified, stamp->modified);
            files.append(file.path.mid(Target.size() + 1));
        }
        files.sort();
        QCOMPARE(files, (QStringList{QStringLiteral(".dots/d"), QStringLiteral(".hidden"),
                                     QStringLiteral("a.txt"), QStringLiteral("sub/b"),
                                     QStringLiteral("sub/deeper/c"),
                                     QStringLiteral("sub/") + RemoteText::decode(odd)}));

        const UploadSurvey one =
            UploadSurvey::walk(root + QStringLiteral("/sub/b"), QStringLiteral("/srv/b"));
        QVERIFY(one.folders.isEmpty());
        QCOMPARE(one.files.size(), 1);
        QCOMPARE(one.files.first().path, QStringLiteral("/srv/b"));
        QCOMPARE(one.files.first().size, qint64(4));
    }

    // The listings fill in what the server has: a folder counts only as a folder; below a
    // walked folder that the server has as something else, nothing is there, even where that
    // listing names an entry (ls of a file lists the file itself).
    void fill_data()
    {
        QTest::addColumn<QString>("subMode");
        QTest::addColumn<bool>("subThere");
        QTest::newRow("a folder") << QStringLiteral("drwxr-xr-x") << true;
        QTest::newRow("a file") << QStringLiteral("-rw-r--r--") << false;
        QTest::newRow("a link") << QStringLiteral("lrwxrwxrwx") << false;
    }
    void fill()
    {
        QFETCH(QString, subMode);
        QFETCH(bool, subThere);
        UploadSurvey made;
        made.folders = {{Target, false}, {Target + QStringLiteral("/sub"), false}};
        made.files = {file(3, Listed, {}),
                      {Target + QStringLiteral("/sub/sub"), Local + QStringLiteral("/sub/sub"), 1,
                       Listed, std::nullopt}};
        QCOMPARE(made.listed(Target),
                 (QStringList{QStringLiteral("/srv"), Target, Target + QStringLiteral("/sub")}));
        const auto named = [](RemoteFile entry, const QString &name) {
            entry.name = name;
            return entry;
        };
        const RemoteFile site =
            named(row(QStringLiteral("drwxr-xr-x"), 4096), QStringLiteral("site"));
        const RemoteFile sub = named(row(subMode, 7), QStringLiteral("sub"));
        const RemoteFile a = regular(30);
        const RemoteFile secondA = regular(31);
        made.fill(Target, {{site}, {a, secondA, sub}, {sub}});
        QVERIFY(made.folders.at(0).there);
        QCOMPARE(made.folders.at(1).there, subThere);
        QCOMPARE(made.files.at(0).there, OptionalRow(a));
        QCOMPARE(made.files.at(1).there, subThere ? OptionalRow(sub) : OptionalRow());

        // A folder the listing of its parent lacks: nothing below it is there.
        made.fill(Target, {{}, {a}, {sub}});
        QVERIFY(!made.folders.at(0).there);
        QVERIFY(!made.files.at(0).there);
        QVERIFY(!made.files.at(1).there);
    }

    // The hidden names a cut-off run left beside the walked files and folders are found by the
    // names they were made for: the short form of a long name's, and the form earlier
    // releases gave; other hidden names, and a temporary of a name only like one walked, stay.
    void leftoversFound()
    {
        const QString longName(250, u'n');
        UploadSurvey made;
        made.folders = {{Target, false}, {Target + QStringLiteral("/new"), false}};
        made.files = {file(3, Listed, {}),
                      {Target + QLatin1Char('/') + longName, Local + QLatin1Char('/') + longName, 1,
                       Listed, std::nullopt}};
        const QString shortForm =
            RemoteOperations::lastComponent(SFTP::tempName(Target + QLatin1Char('/') + longName));
        const auto named = [](RemoteFile entry, const QString &name) {
            entry.name = name;
            return entry;
        };
        const RemoteFile file = regular(5);
        const RemoteFile folder = row(QStringLiteral("drwxr-xr-x"), 4096);
        const QList<RemoteFile> rows{named(file, QStringLiteral(".a.txt.quillmere-0A1B2C")),
                                     named(file, shortForm),
                                     named(file, QLatin1Char('.') + longName.left(237) +
                                                     QStringLiteral(".quillmere-0A1B2C")),
                                     named(file, QLatin1Char('.') + longName.left(200) +
                                                     QStringLiteral(".quillmere-0A1B2C")),
                                     named(file, QStringLiteral(".a.quillmere-0A1B2C")),
                                     named(file, QStringLiteral(".other.quillmere-0A1B2C")),
                                     named(folder, QStringLiteral(".new.quillmere-0A1B2C")),
                                     named(file, QStringLiteral(".new.quillmere-0A1B2D"))};
        const RemoteFile site = named(folder, QStringLiteral("site"));
        made.fill(Target, {{site}, rows, {}});
        QStringList leftovers = made.leftovers;
        leftovers.sort();
        QStringList expected{Target + QStringLiteral("/.a.txt.quillmere-0A1B2C"),
                             Target + QLatin1Char('/') + shortForm,
                             Target + QStringLiteral("/.") + longName.left(237) +
                                 QStringLiteral(".quillmere-0A1B2C")};
        expected.sort();
        QCOMPARE(leftovers, expected);
        QCOMPARE(made.leftoverFolders,
                 QStringList{Target + QStringLiteral("/.new.quillmere-0A1B2C")});
    }

    // The files a merge sends each go as a unit that may run beside the others, with the
    // lines that put the file in place; a few files go in one session as they are.
    void mergedFilesAsUnits_data()
    {
        QTest::addColumn<int>("sent");
        QTest::newRow("too few to spread") << int(FolderSpread::LeastFiles - 1);
        QTest::newRow("enough") << int(FolderSpread::LeastFiles);
    }
    void mergedFilesAsUnits()
    {
        QFETCH(int, sent);
        UploadSurvey made;
        made.folders = {{Target, true}};
        // Two files the server has (which Skip leaves there), and those sent: replaced ones
        // through a temporary name and new ones.
        for (int index = 0; index < sent + 2; ++index) {
            const QString name = QStringLiteral("/f%1").arg(index);
            std::optional<RemoteFile> there;
            if (index < 2)
                there = regular(10);
            made.files.append({Target + name, Local + name, 10, Listed, there});
        }
        UploadLines lines;
        const UploadLines::Made skipping = lines.merge(made, ExistingFile::Skip);
        const UploadLines::Made replacing = lines.merge(made, ExistingFile::Replace);
        QVERIFY(skipping.leftOut.isEmpty() && replacing.leftOut.isEmpty());
        const int units = int(skipping.batch.lines().count(SFTPBatch::UnitMark));
        if (sent < FolderSpread::LeastFiles) {
            QCOMPARE(units, 0);
            QCOMPARE(SpreadBatch::whole(skipping.batch.lines()), skipping.batch.lines());
            return;
        }
        QCOMPARE(units, sent);
        QCOMPARE(skipping.batch.lines().last(), SFTPBatch::GatheredMark);
        // Each file's lines (to its temporary name, then into place) stay together in one unit.
        const std::optional<SpreadBatch> spread = SpreadBatch::of(replacing.batch.lines(), 4);
        QVERIFY(spread);
        QCOMPARE(spread->lanes.size(), 4);
        const QRegularExpression put(
            QStringLiteral("^put -p \"[^\"]*\" (\"[^\"]*quillmere-[^\"]*\")$"));
        for (const QStringList &lane : std::as_const(spread->lanes)) {
            for (qsizetype line = 0; line < lane.size(); ++line) {
                const QRegularExpressionMatch sent = put.match(lane.at(line));
                if (!sent.hasMatch())
                    continue;
                const QString temp = sent.captured(1);
                qsizetype end = line + 1;
                while (end < lane.size() && lane.at(end).contains(temp) &&
                       !lane.at(end).startsWith(QLatin1String("rename")))
                    ++end;
                QVERIFY2(end < lane.size() && lane.at(end).startsWith(QLatin1String("rename")) &&
                             lane.at(end).contains(temp),
                         qPrintable(lane.mid(line, end - line + 1).join(QLatin1Char('\n'))));
            }
        }
    }

    // A new folder's upload cut into units that run side by side: a folder is cut while it
    // holds more than half a lane's share, and made first with its local mode; what is not
    // cut goes whole ("put -r"); every file goes exactly once; heavier units come first.
    void folderSpread_data()
    {
        QTest::addColumn<bool>("keepDates");
        QTest::newRow("modes as the server's umask leaves them") << false;
        QTest::newRow("modes exactly") << true;
    }
    void folderSpread()
    {
        QFETCH(bool, keepDates);
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("site"));
        QStringList files;
        for (int n = 0; n < 3; ++n)
            files << QStringLiteral("top%1").arg(n);
        for (int n = 0; n < 40; ++n)
            files << QStringLiteral("big/b%1").arg(n);
        for (int n = 0; n < 10; ++n)
            files << QStringLiteral("big/deep/d%1").arg(n);
        files << QStringLiteral("small/s0") << QStringLiteral("small/s1");
        for (const QString &file : std::as_const(files))
            QVERIFY(writeMakingFolders(root + QLatin1Char('/') + file, "x"));
        const auto owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        const auto group = QFile::ReadGroup | QFile::ExeGroup;
        QVERIFY(QFile::setPermissions(root, owner));
        QVERIFY(QFile::setPermissions(root + QStringLiteral("/big"),
                                      owner | group | QFile::WriteGroup));
        QVERIFY(QFile::setPermissions(root + QStringLiteral("/big/deep"),
                                      owner | group | QFile::ReadOther | QFile::ExeOther));
        const UploadSurvey survey = UploadSurvey::walk(root, Target);
        SFTPBatch::Options options;
        options.keepDates = keepDates;
        SFTPBatch lines;
        QVERIFY(FolderSpread::add(lines, survey, root, Target, options, 4));
        QVERIFY(!lines.refused());

        const QStringList made = lines.lines();
        const qsizetype first = made.indexOf(SFTPBatch::UnitMark);
        SFTPBatch before;
        before.mkdir(Target).chmod(0700, Target);
        before.mkdir(Target + QStringLiteral("/big"))
            .chmod(keepDates ? 0770 : 0750, Target + QStringLiteral("/big"));
        before.mkdir(Target + QStringLiteral("/big/deep"))
            .chmod(0755, Target + QStringLiteral("/big/deep"));
        QCOMPARE(made.mid(0, first), before.lines());
        QCOMPARE(made.last(), SFTPBatch::GatheredMark);

        // Each unit one line here.
        QStringList units;
        for (qsizetype index = first; index < made.size() - 1; index += 2) {
            QCOMPARE(made.at(index), SFTPBatch::UnitMark);
            units << made.at(index + 1);
        }
        SFTPBatch::Options folder = options;
        folder.recursive = true;
        SFTPBatch whole;
        whole.put(root + QStringLiteral("/small"), Target, folder);
        QCOMPARE(units.first(), whole.lines().first());
        QSet<QString> expected{whole.lines().first()};
        for (const QString &file : std::as_const(files)) {
            if (file.startsWith(QLatin1String("small/")))
                continue;
            SFTPBatch put;
            put.put(root + QLatin1Char('/') + file, Target + QLatin1Char('/') + file, options);
            expected.insert(put.lines().first());
        }
        QCOMPARE(units.size(), expected.size());
        QCOMPARE(QSet<QString>(units.cbegin(), units.cend()), expected);

        // Too few files to gain from it: nothing added.
        SFTPBatch small;
        QVERIFY(!FolderSpread::add(small,
                                   UploadSurvey::walk(root + QStringLiteral("/small"), Target),
                                   root + QStringLiteral("/small"), Target, options, 4));
        QVERIFY(small.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestUploadLines)
#include "tst_uploadlines.moc"
