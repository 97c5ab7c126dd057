#include "TempSettings.h"
#include "platform/Defaults.h"
#include "remote/RemoteFile.h"
#include "transfers/ExistingFile.h"
#include "transfers/TransferSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Stamp = QueuedTransfer::Stamp;
using OptionalStamp = std::optional<Stamp>;
using OptionalRow = std::optional<RemoteFile>;
using Verdict = std::optional<bool>;
using Names = std::optional<QSet<QString>>;

// A local item of an upload: a file, a folder or a link to a folder.
struct LocalItem {
    enum Kind { File, Folder, FolderLink };
    QString name;
    Kind kind = File;
    qint64 size = 0;
    qint64 secondsAfter = 0; // its modification date after the server's listed date
};

Q_DECLARE_METATYPE(ExistingFile)
Q_DECLARE_METATYPE(OptionalStamp)
Q_DECLARE_METATYPE(OptionalRow)
Q_DECLARE_METATYPE(Verdict)
Q_DECLARE_METATYPE(Names)
Q_DECLARE_METATYPE(LocalItem)

char *toString(const Verdict &verdict)
{
    return qstrdup(!verdict ? "none (beside, under a free name)" : *verdict ? "true" : "false");
}

char *toString(const Names &names)
{
    if (!names)
        return qstrdup("none (ask)");
    QStringList sorted = names->values();
    sorted.sort();
    return qstrdup(
        qPrintable(QLatin1Char('{') + sorted.join(QStringLiteral(", ")) + QLatin1Char('}')));
}

namespace {

// The server's date of every entry here; a day-only one holds that day's midnight.
const QDateTime Listed(QDate(2024, 3, 1), QTime(12, 0), QTimeZone::utc());
const QDateTime ListedDay(QDate(2024, 3, 1), QTime(0, 0), QTimeZone::utc());

RemoteFile entry(const QString &name, const QString &mode, qint64 size, bool dayOnly = false)
{
    RemoteFile file;
    file.name = name;
    file.kind = mode.startsWith(QLatin1Char('d'))   ? RemoteFile::Kind::Folder
                : mode.startsWith(QLatin1Char('l')) ? RemoteFile::Kind::Link
                                                    : RemoteFile::Kind::File;
    file.mode = mode;
    file.size = size;
    file.modified = dayOnly ? ListedDay : Listed;
    file.dayOnly = dayOnly;
    return file;
}

RemoteFile file(qint64 size, bool dayOnly = false)
{
    return entry(QStringLiteral("report.txt"), QStringLiteral("-rw-r--r--"), size, dayOnly);
}

Stamp stamp(qint64 size, qint64 secondsAfter, const QDateTime &from = Listed)
{
    return Stamp{size, from.addSecs(secondsAfter)};
}

LocalItem localFile(const char *name, qint64 size, qint64 secondsAfter)
{
    return LocalItem{QLatin1String(name), LocalItem::File, size, secondsAfter};
}

LocalItem localFolder(const char *name)
{
    return LocalItem{QLatin1String(name), LocalItem::Folder};
}

bool writeFile(const QString &path, qint64 size, const QDateTime &modified)
{
    QFile out(path);
    // Written out before the date is set: a later write would set it to now.
    return out.open(QIODevice::WriteOnly) && out.write(QByteArray(size, 'x')) == size &&
           out.flush() && out.setFileTime(modified, QFileDevice::FileModificationTime);
}

} // namespace

// The existing-file policy: how the setting reads, and what it decides for an upload over a
// server item, for the top-level items of an upload, and for a download over a local item.
class TestExistingFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Only the five stored texts name a policy; anything else, a capitalised one too, asks.
    void policyFromTheSetting_data()
    {
        QTest::addColumn<QVariant>("stored"); // invalid: absent
        QTest::addColumn<ExistingFile>("policy");
        QTest::newRow("absent") << QVariant() << ExistingFile::Ask;
        QTest::newRow("ask") << QVariant(QStringLiteral("ask")) << ExistingFile::Ask;
        QTest::newRow("replace") << QVariant(QStringLiteral("replace")) << ExistingFile::Replace;
        QTest::newRow("newer") << QVariant(QStringLiteral("newer")) << ExistingFile::Newer;
        QTest::newRow("size") << QVariant(QStringLiteral("size")) << ExistingFile::Size;
        QTest::newRow("skip") << QVariant(QStringLiteral("skip")) << ExistingFile::Skip;
        QTest::newRow("Replace") << QVariant(QStringLiteral("Replace")) << ExistingFile::Ask;
        QTest::newRow("SKIP") << QVariant(QStringLiteral("SKIP")) << ExistingFile::Ask;
        QTest::newRow("other text") << QVariant(QStringLiteral("overwrite")) << ExistingFile::Ask;
        QTest::newRow("empty text") << QVariant(QString()) << ExistingFile::Ask;
        QTest::newRow("a number") << QVariant(2) << ExistingFile::Ask;
        QTest::newRow("a flag") << QVariant(true) << ExistingFile::Ask;
    }
    void policyFromTheSetting()
    {
        QFETCH(QVariant, stored);
        QFETCH(ExistingFile, policy);
        TempSettings settings(TempSettings::ProductDefaults);
        if (stored.isValid())
            settings->set(Settings::FilesExisting.key, stored);
        QCOMPARE(settings->get(Settings::FilesExisting), policy);
        QCOMPARE(settings.reopen().get(Settings::FilesExisting), policy);
    }

    void replaces_data()
    {
        QTest::addColumn<RemoteFile>("entry");
        QTest::addColumn<OptionalStamp>("local");
        QTest::addColumn<ExistingFile>("policy");
        QTest::addColumn<bool>("replaces");
        using enum Settings::WhenExisting;
        const OptionalStamp older = stamp(10, -3600);
        QTest::newRow("ask, an older file") << file(10) << older << Ask << true;
        QTest::newRow("replace, an older file") << file(10) << older << Replace << true;
        QTest::newRow("skip, a newer file")
            << file(5) << OptionalStamp(stamp(10, 3600)) << Skip << false;
        QTest::newRow("newer by 60 s") << file(10) << OptionalStamp(stamp(10, 60)) << Newer << true;
        QTest::newRow("newer by 59 s")
            << file(10) << OptionalStamp(stamp(10, 59)) << Newer << false;
        QTest::newRow("newer by 59.999 s")
            << file(10) << OptionalStamp(Stamp{10, Listed.addMSecs(59999)}) << Newer << false;
        QTest::newRow("older by 60 s")
            << file(10) << OptionalStamp(stamp(10, -60)) << Newer << false;
        QTest::newRow("day-only, newer by 86,400 s")
            << file(10, true) << OptionalStamp(stamp(10, 86400, ListedDay)) << Newer << true;
        QTest::newRow("day-only, newer by 86,399 s")
            << file(10, true) << OptionalStamp(stamp(10, 86399, ListedDay)) << Newer << false;
        QTest::newRow("day-only, newer by an hour")
            << file(10, true) << OptionalStamp(stamp(10, 3600, ListedDay)) << Newer << false;
        QTest::newRow("newer, in another zone")
            << file(10)
            << OptionalStamp(Stamp{10, QDateTime(QDate(2024, 3, 1), QTime(13, 1), QTimeZone(3600))})
            << Newer << true;
        QTest::newRow("size, equal sizes")
            << file(10) << OptionalStamp(stamp(10, 3600)) << Size << false;
        QTest::newRow("size, different sizes")
            << file(10) << OptionalStamp(stamp(11, -3600)) << Size << true;
        // A local file that can't be read counts as empty and older than anything.
        QTest::newRow("unreadable, newer") << file(10) << OptionalStamp() << Newer << false;
        QTest::newRow("unreadable, size over a non-empty file")
            << file(10) << OptionalStamp() << Size << true;
        QTest::newRow("unreadable, size over an empty file")
            << file(0) << OptionalStamp() << Size << false;
        QTest::newRow("unreadable, replace") << file(10) << OptionalStamp() << Replace << true;
        // Only a regular file is ever replaced by an upload.
        for (const ExistingFile policy : {Ask, Replace, Newer, Size, Skip}) {
            const QByteArray name = SettingText::encode(policy).toLatin1();
            const OptionalStamp newer = stamp(20, 86400 * 2);
            QTest::addRow("%s over a folder", name.constData())
                << entry(QStringLiteral("report.txt"), QStringLiteral("drwxr-xr-x"), 4096) << newer
                << policy << false;
            QTest::addRow("%s over a link", name.constData())
                << entry(QStringLiteral("report.txt"), QStringLiteral("lrwxrwxrwx"), 7) << newer
                << policy << false;
            QTest::addRow("%s over a pipe", name.constData())
                << entry(QStringLiteral("report.txt"), QStringLiteral("prw-r--r--"), 0) << newer
                << policy << false;
        }
    }
    void replaces()
    {
        QFETCH(RemoteFile, entry);
        QFETCH(OptionalStamp, local);
        QFETCH(ExistingFile, policy);
        QFETCH(bool, replaces);
        QCOMPARE(ExistingFiles::replaces(local, entry, policy), replaces);
    }

    // The local file is read as it is on the disk; a missing one counts as unreadable.
    void replacesReadsTheLocalFile_data()
    {
        QTest::addColumn<qint64>("secondsAfter"); // < 0: no file
        QTest::addColumn<ExistingFile>("policy");
        QTest::addColumn<bool>("replaces");
        QTest::newRow("newer by 60 s") << qint64(60) << ExistingFile::Newer << true;
        QTest::newRow("newer by 59 s") << qint64(59) << ExistingFile::Newer << false;
        QTest::newRow("missing, newer") << qint64(-1) << ExistingFile::Newer << false;
        QTest::newRow("missing, size") << qint64(-1) << ExistingFile::Size << true;
    }
    void replacesReadsTheLocalFile()
    {
        QFETCH(qint64, secondsAfter);
        QFETCH(ExistingFile, policy);
        QFETCH(bool, replaces);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.txt"));
        if (secondsAfter >= 0)
            QVERIFY(writeFile(path, 10, Listed.addSecs(secondsAfter)));
        QCOMPARE(ExistingFiles::replaces(path, file(10), policy), replaces);
    }

    void leftOut_data()
    {
        QTest::addColumn<QList<LocalItem>>("local");
        QTest::addColumn<QList<RemoteFile>>("there");
        QTest::addColumn<ExistingFile>("policy");
        QTest::addColumn<Names>("leftOut");
        using enum Settings::WhenExisting;
        const auto none = Names(QSet<QString>());
        const RemoteFile same = entry(QStringLiteral("same.txt"), QStringLiteral("-rw-r--r--"), 10);
        const RemoteFile other =
            entry(QStringLiteral("other.txt"), QStringLiteral("-rw-r--r--"), 10);
        const RemoteFile dirFolder = entry(QStringLiteral("dir"), QStringLiteral("drwxr-xr-x"), 0);
        const QList<LocalItem> sameAndNew{localFile("same.txt", 10, 3600),
                                          localFile("new.txt", 10, 3600)};
        for (const ExistingFile policy : {Ask, Replace, Newer, Size, Skip}) {
            const QByteArray name = SettingText::encode(policy).toLatin1();
            QTest::addRow("%s, no clash", name.constData())
                << QList<LocalItem>{localFile("new.txt", 10, 3600), localFolder("dir")}
                << QList<RemoteFile>{other} << policy << none;
        }
        QTest::newRow("ask, a clash") << sameAndNew << QList<RemoteFile>{same} << Ask << Names();
        QTest::newRow("replace, clashes")
            << sameAndNew << QList<RemoteFile>{same} << Replace << none;
        QTest::newRow("replace, a file over a server folder")
            << QList<LocalItem>{localFile("dir", 10, 3600)} << QList<RemoteFile>{dirFolder}
            << Replace << none;
        QTest::newRow("skip, a clashing file and a clashing folder")
            << QList<LocalItem>{localFile("same.txt", 10, 3600), localFolder("dir"),
                                localFile("new.txt", 10, 0)}
            << QList<RemoteFile>{same, dirFolder} << Skip
            << Names(QSet<QString>{QStringLiteral("same.txt"), QStringLiteral("dir")});
        QTest::newRow("newer by 60 s goes") << QList<LocalItem>{localFile("same.txt", 10, 60)}
                                            << QList<RemoteFile>{same} << Newer << none;
        QTest::newRow("newer by 59 s stays out")
            << QList<LocalItem>{localFile("same.txt", 10, 59)} << QList<RemoteFile>{same} << Newer
            << Names(QSet<QString>{QStringLiteral("same.txt")});
        QTest::newRow("size, equal sizes stay out")
            << QList<LocalItem>{localFile("same.txt", 10, 3600)} << QList<RemoteFile>{same} << Size
            << Names(QSet<QString>{QStringLiteral("same.txt")});
        QTest::newRow("size, different sizes go")
            << QList<LocalItem>{localFile("same.txt", 11, -3600)} << QList<RemoteFile>{same} << Size
            << none;
        QTest::newRow("newer, a folder over a server file is merged")
            << QList<LocalItem>{localFolder("dir")}
            << QList<RemoteFile>{entry(QStringLiteral("dir"), QStringLiteral("-rw-r--r--"), 3)}
            << Newer << Names(QSet<QString>{QStringLiteral("dir")});
        QTest::newRow("size, a link to a folder is merged")
            << QList<LocalItem>{LocalItem{QStringLiteral("dir"), LocalItem::FolderLink}}
            << QList<RemoteFile>{entry(QStringLiteral("dir"), QStringLiteral("-rw-r--r--"), 3)}
            << Size << Names(QSet<QString>{QStringLiteral("dir")});
        QTest::newRow("size, a file over a server folder stays out")
            << QList<LocalItem>{localFile("dir", 10, 3600)} << QList<RemoteFile>{dirFolder} << Size
            << Names(QSet<QString>{QStringLiteral("dir")});
        QTest::newRow("newer, a file over a server link stays out")
            << QList<LocalItem>{localFile("same.txt", 10, 86400)}
            << QList<RemoteFile>{entry(QStringLiteral("same.txt"), QStringLiteral("lrwxrwxrwx"), 9)}
            << Newer << Names(QSet<QString>{QStringLiteral("same.txt")});
        QTest::newRow("names differing in case don't clash")
            << QList<LocalItem>{localFile("Same.txt", 10, 3600)} << QList<RemoteFile>{same} << Ask
            << none;
    }
    void leftOut()
    {
        QFETCH(QList<LocalItem>, local);
        QFETCH(QList<RemoteFile>, there);
        QFETCH(ExistingFile, policy);
        QFETCH(Names, leftOut);
        QTemporaryDir dir;
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        const QString top = dir.filePath(QStringLiteral("top"));
        QVERIFY(QDir().mkpath(top));
        QStringList paths;
        for (const LocalItem &item : std::as_const(local)) {
            const QString path = QDir(top).filePath(item.name);
            switch (item.kind) {
            case LocalItem::File:
                QVERIFY(writeFile(path, item.size, Listed.addSecs(item.secondsAfter)));
                break;
            case LocalItem::Folder:
                QVERIFY(QDir().mkpath(path));
                break;
            case LocalItem::FolderLink:
                QVERIFY(QFile::link(elsewhere, path));
                break;
            }
            paths.append(path);
        }
        QHash<QString, RemoteFile> byName;
        for (const RemoteFile &row : std::as_const(there))
            byName.insert(row.name, row);
        QCOMPARE(ExistingFiles::leftOut(paths, byName, policy), leftOut);
    }

    void downloadReplaces_data()
    {
        QTest::addColumn<OptionalRow>("row");
        QTest::addColumn<OptionalStamp>("local");
        QTest::addColumn<ExistingFile>("policy");
        QTest::addColumn<Verdict>("replaces");
        using enum Settings::WhenExisting;
        // The local item is older here: the server file is newer.
        const OptionalRow row = file(10);
        const OptionalRow dayRow = file(10, true);
        const OptionalStamp older = stamp(10, -3600);
        QTest::newRow("ask: beside") << row << older << Ask << Verdict();
        QTest::newRow("replace") << row << older << Replace << Verdict(true);
        QTest::newRow("skip") << row << older << Skip << Verdict(false);
        QTest::newRow("replace, over a local folder")
            << row << OptionalStamp() << Replace << Verdict(true);
        QTest::newRow("skip, over a local folder")
            << row << OptionalStamp() << Skip << Verdict(false);
        QTest::newRow("server newer by 60 s")
            << row << OptionalStamp(stamp(10, -60)) << Newer << Verdict(true);
        QTest::newRow("server newer by 59 s")
            << row << OptionalStamp(stamp(10, -59)) << Newer << Verdict(false);
        QTest::newRow("server older")
            << row << OptionalStamp(stamp(10, 3600)) << Newer << Verdict(false);
        QTest::newRow("day-only, server newer by 86,400 s")
            << dayRow << OptionalStamp(stamp(10, -86400, ListedDay)) << Newer << Verdict(true);
        QTest::newRow("day-only, server newer by 86,399 s")
            << dayRow << OptionalStamp(stamp(10, -86399, ListedDay)) << Newer << Verdict(false);
        QTest::newRow("size, equal sizes") << row << older << Size << Verdict(false);
        QTest::newRow("size, different sizes")
            << row << OptionalStamp(stamp(11, 3600)) << Size << Verdict(true);
        for (const ExistingFile policy : {Newer, Size}) {
            const QByteArray name = SettingText::encode(policy).toLatin1();
            QTest::addRow("%s, no server row", name.constData())
                << OptionalRow() << older << policy << Verdict();
            QTest::addRow("%s, a server folder", name.constData())
                << OptionalRow(
                       entry(QStringLiteral("report.txt"), QStringLiteral("drwxr-xr-x"), 4096))
                << older << policy << Verdict();
            QTest::addRow("%s, a server link", name.constData())
                << OptionalRow(entry(QStringLiteral("report.txt"), QStringLiteral("lrwxrwxrwx"), 4))
                << older << policy << Verdict();
            // A local folder, or an item whose values can't be read, has no stamp.
            QTest::addRow("%s, a local folder", name.constData())
                << row << OptionalStamp() << policy << Verdict();
        }
    }
    void downloadReplaces()
    {
        QFETCH(OptionalRow, row);
        QFETCH(OptionalStamp, local);
        QFETCH(ExistingFile, policy);
        QFETCH(Verdict, replaces);
        QCOMPARE(ExistingFiles::downloadReplaces(row, local, policy), replaces);
    }

    // The local item is read as it is on the disk: a folder of the same name can't be
    // compared, so the download goes beside it.
    void downloadReplacesReadsTheLocalItem_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<ExistingFile>("policy");
        QTest::addColumn<Verdict>("replaces");
        QTest::newRow("a file, newer") << false << ExistingFile::Newer << Verdict(true);
        QTest::newRow("a file, size") << false << ExistingFile::Size << Verdict(false);
        QTest::newRow("a folder, newer") << true << ExistingFile::Newer << Verdict();
        QTest::newRow("a folder, size") << true << ExistingFile::Size << Verdict();
    }
    void downloadReplacesReadsTheLocalItem()
    {
        QFETCH(bool, folder);
        QFETCH(ExistingFile, policy);
        QFETCH(Verdict, replaces);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.txt"));
        if (folder)
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(writeFile(path, 10, Listed.addSecs(-3600)));
        QCOMPARE(ExistingFiles::downloadReplaces(file(10), path, policy), replaces);
    }
};

QTEST_GUILESS_MAIN(TestExistingFile)
#include "tst_existingfile.moc"
