/*
 * Checks how unfinished transfers are written to and read from the stored settings, and the rules
 * that decide what one of them may do afterwards. Sample records and their JSON texts sit at the
 * top and serve as both input and expected output. Most tests store a queue through one settings
 * object, reopen the settings as a new launch would, and compare what is loaded or taken. The
 * others call the decisions on a record directly: whether its source is unchanged, whether its
 * temporary name is one of the application's own, and why a path is refused. A fresh settings
 * store surrounds each test run, so no queue or backup carries over to the next.
 */
#include "TempSettings.h"
#include "Unprivileged.h"
#include "model/Json.h"
#include "platform/Defaults.h"
#include "transfers/QueuedTransfer.h"
#include "transfers/TransferSettings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using Stamp = QueuedTransfer::Stamp;
using OptionalStamp = std::optional<Stamp>;
// QTest keeps data rows as QVariants, so a type used in addColumn and QFETCH must be known to the
// meta-type system. The alias is needed for the optional because the macro declares the type under
// the name it is given.
Q_DECLARE_METATYPE(QueuedTransfer)
Q_DECLARE_METATYPE(OptionalStamp)

// Failures show the records as their JSON.
char *toString(const QueuedTransfer &transfer)
{
    // QTest releases the text with delete[], so it has to be a qstrdup copy and not a pointer into
    // the temporary byte array.
    return qstrdup(QJsonDocument(toJson(transfer)).toJson(QJsonDocument::Compact).constData());
}

// Kept outside the unnamed namespace, so that QCOMPARE finds it by argument lookup: Stamp is
// nested in a global class, which makes the global namespace the one searched.
char *toString(const OptionalStamp &stamp)
{
    // An absent stamp is an expected result in several rows, so it needs a text of its own.
    if (!stamp)
        return qstrdup("none");
    // Milliseconds are shown because two stamps one millisecond apart count as different; without
    // them such a failure would print two equal texts.
    return qstrdup(QStringLiteral("%1 bytes, %2")
                       .arg(stamp->size)
                       .arg(stamp->modified.toString(Qt::ISODateWithMs))
                       .toUtf8()
                       .constData());
}

namespace {

// Three servers with fixed ids. They are written in lower case here and in upper case in the JSON
// texts below, so a comparison with those texts also checks the case in which an id is written.
const QUuid Web = QUuid::fromString(QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301"));
const QUuid Db = QUuid::fromString(QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"));
const QUuid Mail = QUuid::fromString(QStringLiteral("16fd2706-8baf-433b-82eb-8c7fada847da"));

// The text must end in Z: without it Qt would read the time as local, and the expected seconds
// would depend on the machine's time zone.
QDateTime utc(const char *iso)
{
    // The fraction may be missing: "2000-12-31T23:59:59Z" parses as well as a text with ".250".
    const QDateTime date = QDateTime::fromString(QLatin1String(iso), Qt::ISODateWithMs);
    Q_ASSERT(date.isValid());
    return date;
}

// QJsonObject keeps its keys sorted, so two objects with the same content give the same text,
// whatever the order of the keys in the literals.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Text that isn't a JSON object gives an empty object and no error, so a slip in a literal shows
// up as a failed comparison later on.
QJsonObject parsed(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// A started merge with its optional survey, source stamp, temporary name and choice all set.
// UploadJson is the same record as text, so the two must be changed together.
QueuedTransfer upload()
{
    QueuedTransfer transfer;
    transfer.host = Web;
    transfer.upload = true;
    transfer.local = QStringLiteral("/home/me/site");
    transfer.remote = QStringLiteral("/srv/www");
    transfer.temp = QStringLiteral("/srv/www/.site.quillmere");
    transfer.choice = QStringLiteral("merge");
    transfer.started = true;
    // The survey of what was on the server before. The entries cover an empty file, a date before
    // 2001 and a name with a space.
    transfer.before = QMap<QString, Stamp>{
        {QStringLiteral("/srv/www/site/index.html"), {1200, utc("2024-05-06T07:08:09.250Z")}},
        {QStringLiteral("/srv/www/site/a b.css"), {0, utc("2000-12-31T23:59:59Z")}}};
    transfer.source = Stamp{4096, utc("2001-01-01T00:00:01.500Z")};
    return transfer;
}

// Sets just the host and the two paths. The rest stays at its default, so DownloadJson also pins
// those defaults: not an upload, and not started.
QueuedTransfer download()
{
    QueuedTransfer transfer;
    transfer.host = Db;
    transfer.local = QStringLiteral("/home/me/Downloads");
    transfer.remote = QStringLiteral("/var/log/syslog");
    return transfer;
}

// Varies the host and local path of a plain download, so that records in one queue can be told
// apart and their order checked.
QueuedTransfer to(const QUuid &host, const QString &local)
{
    QueuedTransfer transfer = download();
    transfer.host = host;
    transfer.local = local;
    return transfer;
}

// Dates are stored as seconds since the start of 2001 in UTC. The source's 00:00:01.500 on that
// day becomes 1.5, and one second before midnight on the last day of 2000 becomes -1.
const QByteArray UploadJson =
    R"({"host":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","upload":true,"local":"/home/me/site",)"
    R"("remote":"/srv/www","temp":"/srv/www/.site.quillmere","choice":"merge","started":true,)"
    R"("before":{"/srv/www/site/index.html":{"size":1200,"modified":736672089.25},)"
    R"("/srv/www/site/a b.css":{"size":0,"modified":-1}},)"
    R"("source":{"size":4096,"modified":1.5}})";
// An upload of a new file says so; a record without the key (from an earlier release) reads as
// one that does not.
const QByteArray NewFileJson =
    R"({"host":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","upload":true,"local":"/home/me/a.txt",)"
    R"("remote":"/srv/www","temp":"/srv/www/.a.txt.quillmere-0A1B2C","started":false,)"
    R"("fresh":true})";
// A merge whose new items went through temporary names; a record without the key (UploadJson,
// from an earlier release) reads as one whose new items were written in place.
const QByteArray ThroughTemporariesJson =
    R"({"host":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","upload":true,"local":"/home/me/site",)"
    R"("remote":"/srv/www","choice":"skip","started":true,"newThroughTemporaries":true})";
// What a cleared upload left on the server while its connection was down.
const QByteArray ClearedJson =
    R"({"host":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","upload":true,"local":"/home/me/a.txt",)"
    R"("remote":"/srv/www","temp":"/srv/www/.a.txt.quillmere-0A1B2C","started":false,)"
    R"("cleared":true})";
// What is unset leaves no key: there is no temp, choice, before or source, and no fresh, cleared
// or newThroughTemporaries when they are false. The flags upload and started are written even when
// false.
const QByteArray DownloadJson =
    R"({"host":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","upload":false,)"
    R"("local":"/home/me/Downloads","remote":"/var/log/syslog","started":false})";

} // namespace

// The unfinished transfers kept in "filesQueue", and the stamps that tell whether one may go on.
class TestQueuedTransfer : public QObject {
    Q_OBJECT
    std::unique_ptr<TempSettings> m_temp;

    Defaults &settings() { return m_temp->defaults(); }
    // The settings as the next launch reads them.
    Defaults &reopen() { return m_temp->reopen(); }

private Q_SLOTS:
    // QTest runs init and cleanup around each data row too, not just around each test function, so
    // a backup left by one row can't satisfy the next.
    void init() { m_temp = std::make_unique<TempSettings>(); }
    void cleanup() { m_temp.reset(); }

    void json_data()
    {
        QTest::addColumn<QueuedTransfer>("transfer");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("an upload with everything") << upload() << UploadJson;
        QTest::newRow("a download with nothing optional") << download() << DownloadJson;
        QueuedTransfer fresh;
        fresh.host = Web;
        fresh.upload = true;
        fresh.local = QStringLiteral("/home/me/a.txt");
        fresh.remote = QStringLiteral("/srv/www");
        fresh.temp = QStringLiteral("/srv/www/.a.txt.quillmere-0A1B2C");
        fresh.fresh = true;
        QTest::newRow("an upload of a new file") << fresh << NewFileJson;
        QueuedTransfer through;
        through.host = Web;
        through.upload = true;
        through.local = QStringLiteral("/home/me/site");
        through.remote = QStringLiteral("/srv/www");
        through.choice = QStringLiteral("skip");
        through.started = true;
        through.newThroughTemporaries = true;
        QTest::newRow("a merge through temporary names") << through << ThroughTemporariesJson;
        // Copied from the new-file record with its fresh flag taken back, since ClearedJson has no
        // such key and a true flag would add one.
        QueuedTransfer cleared = fresh;
        cleared.fresh = false;
        cleared.cleared = true;
        QTest::newRow("a cleared upload's temporary") << cleared << ClearedJson;
    }
    void json()
    {
        QFETCH(QueuedTransfer, transfer);
        QFETCH(QByteArray, text);
        // The expected text is parsed and written again, so key order and the line splits of the
        // literal don't matter, while an extra or missing key still fails.
        QCOMPARE(compact(toJson(transfer)), compact(parsed(text)));
        // The way back is checked separately, because a field left out by both the writer and the
        // reader would otherwise go unnoticed.
        QCOMPARE(queuedTransferFromJson(parsed(text)), transfer);
    }

    void savedCompactly()
    {
        QueuedTransfer::save({upload(), download()}, settings());
        // The queue is one array in the order given to save, stored as compact UTF-8 bytes.
        const QJsonArray expected{parsed(UploadJson), parsed(DownloadJson)};
        QCOMPARE(reopen().data(Settings::FilesQueue),
                 QJsonDocument(expected).toJson(QJsonDocument::Compact));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QueuedTransfer>("transfer");
        QTest::newRow("an upload with everything") << upload();
        QTest::newRow("a download with nothing optional") << download();
        QueuedTransfer dates = upload();
        // A date goes through a floating-point count of seconds and must come back to the exact
        // millisecond. A value such as 1.001 has no exact binary form, so cutting off the fraction
        // in place of rounding could lose a millisecond. The 1999 date does the same with a
        // negative count.
        dates.source = Stamp{1, utc("2026-03-04T05:06:07.123Z")};
        dates.before =
            QMap<QString, Stamp>{{QStringLiteral("/a"), {7, utc("1999-06-30T12:00:00.001Z")}},
                                 {QStringLiteral("/b"), {8, utc("2001-01-01T00:00:01.001Z")}}};
        QTest::newRow("milliseconds, before 2001 and just after it") << dates;
        // An empty map or an empty string is not the same as an absent one: a survey that found
        // nothing must not come back as no survey. The source is cleared to have a really absent
        // value beside them.
        QueuedTransfer empty = upload();
        empty.before = QMap<QString, Stamp>();
        empty.choice = QString();
        empty.source.reset();
        QTest::newRow("an empty survey and an empty choice stay present") << empty;
        QueuedTransfer huge = download();
        // 2^52 is 4503599627370496 bytes, far beyond 32 bits, yet below 2^53, up to which a double
        // holds every whole number exactly.
        huge.source = Stamp{qint64(1) << 52, utc("2026-01-15T10:30:05.999Z")};
        QTest::newRow("a file over 4 PB") << huge;
    }
    void roundTrip()
    {
        QFETCH(QueuedTransfer, transfer);
        QueuedTransfer::save({transfer}, settings());
        // Reading goes through reopened settings, so the value has to have reached the store and
        // not just the object that saved it.
        QCOMPARE(QueuedTransfer::load(reopen()), QList<QueuedTransfer>{transfer});
    }

    void hostInEitherCase_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("upper case") << QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7");
        QTest::newRow("lower case") << QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");
    }
    void hostInEitherCase()
    {
        QFETCH(QString, host);
        QJsonObject object = parsed(DownloadJson);
        object.insert(QStringLiteral("host"), host);
        // Compares ids as values and not as text, so a record whose host is in lower case still
        // belongs to the same server.
        QCOMPARE(queuedTransferFromJson(object).host, Db);
    }

    void emptyQueueIsNoKey()
    {
        QVERIFY(QueuedTransfer::load(settings()).isEmpty());
        // A key that was never written is an ordinary empty queue, not an unreadable one, so
        // loading it must not leave a backup.
        QVERIFY(settings().keptBackups().isEmpty());
        QueuedTransfer::save({download()}, settings());
        QVERIFY(reopen().contains(Settings::FilesQueue));
        // Saving an empty list removes the key instead of storing an empty array.
        QueuedTransfer::save({}, settings());
        QVERIFY(!reopen().contains(Settings::FilesQueue));
    }

    void takeOneServer()
    {
        // The servers are interleaved and the local paths numbered, so the checks below catch a
        // change of order as well as a wrong choice of records.
        const QueuedTransfer web1 = to(Web, QStringLiteral("/1"));
        const QueuedTransfer db1 = to(Db, QStringLiteral("/2"));
        const QueuedTransfer web2 = to(Web, QStringLiteral("/3"));
        const QueuedTransfer mail = to(Mail, QStringLiteral("/4"));
        const QueuedTransfer db2 = to(Db, QStringLiteral("/5"));
        QueuedTransfer::save({web1, db1, web2, mail, db2}, settings());

        // Taking hands over one server's records and removes them from the store in the same step;
        // the others keep their order. The settings are reopened before each step, so a removal
        // that wasn't stored would bring the records back.
        QCOMPARE(QueuedTransfer::take(Web, reopen()), (QList<QueuedTransfer>{web1, web2}));
        QCOMPARE(QueuedTransfer::load(reopen()), (QList<QueuedTransfer>{db1, mail, db2}));
        // A second take for the same server finds nothing and must leave the other servers'
        // records as they are.
        QVERIFY(QueuedTransfer::take(Web, reopen()).isEmpty());
        QCOMPARE(QueuedTransfer::load(reopen()), (QList<QueuedTransfer>{db1, mail, db2}));
        QCOMPARE(QueuedTransfer::take(Db, reopen()), (QList<QueuedTransfer>{db1, db2}));
        QCOMPARE(QueuedTransfer::take(Mail, reopen()), QList<QueuedTransfer>{mail});
        // The last take empties the queue, and that too must remove the key, as saving an empty
        // list does.
        QVERIFY(!reopen().contains(Settings::FilesQueue));
    }

    void resumes_data()
    {
        QTest::addColumn<OptionalStamp>("source");
        QTest::addColumn<OptionalStamp>("from");
        QTest::addColumn<bool>("resumes");
        const Stamp stamp{5, utc("2024-03-05T06:07:08.123Z")};
        // Without a recorded source there is nothing to compare, so the transfer may go on
        // whatever the file looks like now.
        QTest::newRow("no source, no stamp") << OptionalStamp() << OptionalStamp() << true;
        QTest::newRow("no source, a stamp") << OptionalStamp() << OptionalStamp(stamp) << true;
        QTest::newRow("the same stamp") << OptionalStamp(stamp) << OptionalStamp(stamp) << true;
        QTest::newRow("another size")
            << OptionalStamp(stamp) << OptionalStamp(Stamp{6, stamp.modified}) << false;
        QTest::newRow("another date, a millisecond later")
            << OptionalStamp(stamp) << OptionalStamp(Stamp{5, stamp.modified.addMSecs(1)}) << false;
        // A recorded source with no stamp now, as for a file that has gone, counts as changed.
        QTest::newRow("a source, no stamp") << OptionalStamp(stamp) << OptionalStamp() << false;
    }
    void resumes()
    {
        QFETCH(OptionalStamp, source);
        QFETCH(OptionalStamp, from);
        QFETCH(bool, resumes);
        QueuedTransfer transfer = upload();
        transfer.source = source;
        QCOMPARE(transfer.resumes(from), resumes);
    }

    void stampOf_data()
    {
        // The item is a path below the test folder, otherUser says whether it is looked at without
        // root's rights, and stamped whether a stamp is expected at all.
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("otherUser");
        QTest::addColumn<bool>("stamped");
        QTest::newRow("a regular file") << QStringLiteral("file") << false << true;
        QTest::newRow("a link to a file: the file's stamp")
            << QStringLiteral("link") << false << true;
        QTest::newRow("a folder") << QStringLiteral("folder") << false << false;
        QTest::newRow("a link to a folder") << QStringLiteral("folderLink") << false << false;
        QTest::newRow("a missing item") << QStringLiteral("missing") << false << false;
        QTest::newRow("a link to nothing") << QStringLiteral("dangling") << false << false;
        QTest::newRow("a named pipe") << QStringLiteral("pipe") << false << false;
        QTest::newRow("a file another user may read") << QStringLiteral("file") << true << true;
        QTest::newRow("a file in a folder another user may not open")
            << QStringLiteral("locked/file") << true << false;
    }
    void stampOf()
    {
        QFETCH(QString, item);
        QFETCH(bool, otherUser);
        QFETCH(bool, stamped);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.path();
        const QDateTime modified = utc("2024-03-05T06:07:08.123Z");
        // A failed check in here returns from the lambda alone: the test is marked as failed, but
        // its body runs on.
        const auto makeFile = [&](const QString &path) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // These five bytes are the size expected at the end of the test.
            QCOMPARE(file.write("hello"), qint64(5));
            QVERIFY(file.flush()); // else the write at close would date the file now
            QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
        };
        // QTemporaryDir makes its folder for the owner alone. Others need to be able to pass
        // through it, or the readable file would fail for the wrong reason.
        QVERIFY(QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                QFileDevice::ExeOther));
        makeFile(root + QStringLiteral("/file"));
        QVERIFY(QDir(root).mkpath(QStringLiteral("folder")));
        QVERIFY(QDir(root).mkpath(QStringLiteral("locked")));
        makeFile(root + QStringLiteral("/locked/file"));
        // A relative target is resolved from the folder of the link, not from the working folder.
        // The third link's target is never created, which makes it dangling.
        QVERIFY(QFile::link(QStringLiteral("file"), root + QStringLiteral("/link")));
        QVERIFY(QFile::link(QStringLiteral("folder"), root + QStringLiteral("/folderLink")));
        QVERIFY(QFile::link(QStringLiteral("missing"), root + QStringLiteral("/dangling")));
        // Opening a pipe for reading waits until someone writes, so a stamp that opened its item
        // could hang on this row.
        QCOMPARE(::mkfifo(QFile::encodeName(root + QStringLiteral("/pipe")).constData(), 0600), 0);
        // Comes after the file inside has been made, since nothing can be created in the folder
        // once its permissions are gone.
        QVERIFY(QFile::setPermissions(root + QStringLiteral("/locked"), {}));
        // Gives the permissions back so that the temporary folder can be removed. It is declared
        // after dir and so runs before dir's destructor, also when a failed check or a skip leaves
        // the test early.
        const auto unlock = qScopeGuard([&] {
            QFile::setPermissions(root + QStringLiteral("/locked"), QFileDevice::ReadOwner |
                                                                        QFileDevice::WriteOwner |
                                                                        QFileDevice::ExeOwner);
        });

        // Declared outside the branches, so that the Unprivileged object is gone before the
        // comparison and the clean-up run.
        std::optional<Stamp> stamp;
        if (otherUser) {
            const Unprivileged nobody;
            // Root ignores permission bits, so the locked folder would prove nothing. When the
            // tests run as an ordinary user, the check passes and the locked folder shuts out even
            // its owner.
            if (::geteuid() == 0)
                QSKIP("Root reads every folder, and this process cannot act as another user.");
            stamp = Stamp::of(root + QLatin1Char('/') + item);
        } else {
            stamp = Stamp::of(root + QLatin1Char('/') + item);
        }
        QCOMPARE(stamp, stamped ? OptionalStamp(Stamp{5, modified}) : OptionalStamp());
    }

    void undecodableIsKept_data()
    {
        // A QVariant and not a string, because one row stores a plain number under the key.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("kept");
        const auto text = [](const QString &json) { return QVariant(json); };
        QTest::newRow("not JSON") << text(QStringLiteral("[{\"host\":"))
                                  << QStringLiteral("[{\"host\":");
        const QString object = QString::fromUtf8(DownloadJson);
        QTest::newRow("JSON but not a list") << text(object) << object;
        // These rows start from a valid record and spoil one thing, so nothing else can be the
        // reason for the refusal.
        QJsonObject hostless = parsed(DownloadJson);
        hostless.remove(QStringLiteral("host"));
        const QString withoutHost =
            QStringLiteral("[%1]").arg(QString::fromUtf8(compact(hostless)));
        QTest::newRow("a record without a host") << text(withoutHost) << withoutHost;
        QJsonObject dateless = parsed(DownloadJson);
        dateless.insert(QStringLiteral("source"), QJsonObject{{QStringLiteral("size"), 5}});
        const QString withoutDate =
            QStringLiteral("[%1]").arg(QString::fromUtf8(compact(dateless)));
        QTest::newRow("a stamp without its date") << text(withoutDate) << withoutDate;
        // A value that isn't text is kept as its text: the number 17 becomes "17" in the backup.
        QTest::newRow("a number") << QVariant(17) << QStringLiteral("17");
        // Records this application never writes: their paths would go into sftp lines and
        // local deletions.
        const auto with = [](const QString &key, const QJsonValue &value) {
            QJsonObject changed = parsed(DownloadJson);
            changed.insert(key, value);
            return QStringLiteral("[%1]").arg(QString::fromUtf8(compact(changed)));
        };
        const QString relative = with(QStringLiteral("local"), QStringLiteral("Downloads"));
        QTest::newRow("a relative local path") << text(relative) << relative;
        const QString relativeTemp = with(QStringLiteral("temp"), QStringLiteral(".quillmere-1"));
        QTest::newRow("a relative temporary name") << text(relativeTemp) << relativeTemp;
        // A well-formed id that still names no server. QUuid also gives this null value for text
        // it can't parse, so refusing it covers both.
        const QString nullHost =
            with(QStringLiteral("host"), QStringLiteral("00000000-0000-0000-0000-000000000000"));
        QTest::newRow("a null server") << text(nullHost) << nullHost;
    }
    void undecodableIsKept()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, kept);
        settings().set(Settings::FilesQueue, value);
        Defaults &next = reopen();
        // Loading does two things here: it gives an empty queue, and it copies the unreadable
        // value to the backup key, which the next check reads.
        QVERIFY(QueuedTransfer::load(next).isEmpty());
        QCOMPARE(next.string(QStringLiteral("filesQueue-backup")), kept);
        // Taking the queue of a server writes over the value; the backup stays.
        QVERIFY(QueuedTransfer::take(Db, next).isEmpty());
        // Reopened once more, to show that the backup itself was stored.
        QCOMPARE(reopen().string(QStringLiteral("filesQueue-backup")), kept);
    }

    // A path with a control character reads (a hand-edited record is not lost), but a restore
    // must leave it aside: its message shows each such character as its code.
    void controlCharacters_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        // Joined from pieces because the other rows pass C strings, which would end at the NUL.
        const QString nul = QStringLiteral("/home/me") + QChar(0) + QStringLiteral("/x");
        QTest::newRow("a NUL in the local folder") << "local" << nul << "/home/me<U+0000>/x";
        QTest::newRow("a line break in the server path") << "remote"
                                                         << "/var/log\nx"
                                                         << "/var/log<U+000A>x";
        QTest::newRow("a tab in the staging folder")
            << "temp"
            << "/home/me/Downloads/.quillmere-0A1B\t2C3D"
            << "/home/me/Downloads/.quillmere-0A1B<U+0009>2C3D";
        // Just the escape character is shown as a code; the "[2J" after it is plain text and stays
        // as it is.
        QTest::newRow("an escape") << "remote"
                                   << "/var/\x1b[2Jlog"
                                   << "/var/<U+001B>[2Jlog";
        QTest::newRow("a C1 control") << "local"
                                      << "/home/\u0085me"
                                      << "/home/<U+0085>me";
        QTest::newRow("a line separator") << "local"
                                          << "/home/\u2028me"
                                          << "/home/<U+2028>me";
        QTest::newRow("plain") << "local"
                               << "/home/me/Downloads"
                               << "";
        // The single \xdc byte is not valid UTF-8 and decodes to the replacement character.
        // Neither that nor accented or Hebrew letters count as control characters.
        QTest::newRow("not UTF-8 and other scripts")
            << "remote"
            << "/srv/\xdc\u00e9t\u00e9 \u05e9\u05dc\u05d5\u05dd"
            << "";
    }
    void controlCharacters()
    {
        QFETCH(QString, key);
        QFETCH(QString, path);
        QFETCH(QString, shown);
        QJsonObject object = parsed(DownloadJson);
        object.insert(key, path);
        // JSON writes control characters as escapes, so even the NUL gets through the stored text
        // and back.
        const QString text = QStringLiteral("[%1]").arg(QString::fromUtf8(compact(object)));
        settings().set(Settings::FilesQueue, QVariant(text));
        const QList<QueuedTransfer> loaded = QueuedTransfer::load(reopen());
        QCOMPARE(loaded.size(), 1);
        const std::optional<QString> refusal = loaded.first().refusal();
        // An empty expected text means that the path is accepted and no refusal is given.
        QCOMPARE(refusal.has_value(), !shown.isEmpty());
        if (refusal)
            QVERIFY2(refusal->contains(QStringLiteral("“%1”").arg(shown)), qPrintable(*refusal));
        // Stored back as it was read.
        QueuedTransfer::save(loaded, settings());
        // The refusal is a matter for the restore; it must not alter the record, which comes back
        // from the store unchanged.
        QCOMPARE(QueuedTransfer::load(reopen()), loaded);
    }

    // Only names of the form this application gives its staging folders and temporary files
    // count as its own: a restore deletes or reuses nothing else.
    void ownTemp_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("temp");
        QTest::addColumn<bool>("own");
        // For a download, the name must be ".quillmere-" and exactly eight hexadecimal digits in
        // either case, directly inside the local folder.
        const QString dl = QStringLiteral("/home/me/Downloads");
        const QString log = QStringLiteral("/var/log/syslog");
        QTest::newRow("staging folder")
            << false << dl << log << dl + "/.quillmere-0A1B2C3D" << true;
        QTest::newRow("staging, lower case")
            << false << dl << log << dl + "/.quillmere-0a1b2c3d" << true;
        // The folder's own slash must not be doubled when the expected path is built, or a staging
        // folder of ours would not be recognised.
        QTest::newRow("folder with a slash at its end")
            << false << dl + "/" << log << dl + "/.quillmere-0A1B2C3D" << true;
        QTest::newRow("root") << false << dl << log << "/" << false;
        QTest::newRow("the destination") << false << dl << log << dl << false;
        QTest::newRow("home") << false << dl << log << "/home/me" << false;
        QTest::newRow("etc") << false << dl << log << "/etc" << false;
        QTest::newRow("nine digits") << false << dl << log << dl + "/.quillmere-0A1B2C3D4" << false;
        QTest::newRow("not hexadecimal")
            << false << dl << log << dl + "/.quillmere-0A1B2C3G" << false;
        QTest::newRow("below it") << false << dl << log << dl + "/.quillmere-0A1B2C3D/x" << false;
        QTest::newRow("another folder")
            << false << dl << log << "/tmp/.quillmere-0A1B2C3D" << false;

        // For an upload, the name is a dot, the local file's name, ".quillmere-" and a tag of six
        // characters, directly inside the remote folder. Here the tag must be in upper case,
        // unlike a staging folder's digits.
        const QString local = QStringLiteral("/home/me/a b.txt");
        const QString www = QStringLiteral("/srv/www");
        QTest::newRow("server temporary")
            << true << local << www << "/srv/www/.a b.txt.quillmere-A1B2C3" << true;
        QTest::newRow("server temporary in the root") << true << local << "/"
                                                      << "/.a b.txt.quillmere-A1B2C3" << true;
        QTest::newRow("the server file") << true << local << www << "/srv/www/a b.txt" << false;
        QTest::newRow("another name")
            << true << local << www << "/srv/www/.other.quillmere-A1B2C3" << false;
        QTest::newRow("another folder on the server")
            << true << local << www << "/srv/.a b.txt.quillmere-A1B2C3" << false;
        QTest::newRow("server root") << true << local << www << "/" << false;
        QTest::newRow("server etc") << true << local << www << "/etc" << false;
        QTest::newRow("lower-case tag")
            << true << local << www << "/srv/www/.a b.txt.quillmere-a1b2c3" << false;
        const QString longName = QString(250, QLatin1Char('n'));
        // A file name may take 255 bytes. The dot takes 1 and ".quillmere-A1B2C3" takes 17, which
        // leaves 237 of the 250 letters.
        const QString cut = QString(255 - 1 - 17, QLatin1Char('n'));
        QTest::newRow("a long name, cut") << true << "/home/me/" + longName << www
                                          << "/srv/www/." + cut + ".quillmere-A1B2C3" << true;
        // Cut to 200 letters the name has the right form, but it is not the name this file would
        // get, so it doesn't count as ours.
        QTest::newRow("a long name, cut elsewhere")
            << true << "/home/me/" + longName << www
            << "/srv/www/." + cut.left(200) + ".quillmere-A1B2C3" << false;
    }
    void ownTemp()
    {
        QFETCH(bool, upload);
        QFETCH(QString, local);
        QFETCH(QString, remote);
        QFETCH(QString, temp);
        QFETCH(bool, own);
        QueuedTransfer record = download();
        record.upload = upload;
        record.local = local;
        record.remote = remote;
        record.temp = temp;
        // The answer is the temporary path itself when it is ours and nothing otherwise, so a
        // caller need not look at temp again.
        QCOMPARE(record.ownTemp(), own ? std::optional<QString>(temp) : std::nullopt);
        // A record without a temporary name has none of its own, whichever row it came from.
        record.temp.reset();
        QCOMPARE(record.ownTemp(), std::nullopt);
    }

    void badRecordAmongGoodOnes()
    {
        const QueuedTransfer web = to(Web, QStringLiteral("/1"));
        const QueuedTransfer db = to(Db, QStringLiteral("/2"));
        // One bad record stands between two good ones, so a reader that stops at the first failure
        // would lose the last.
        QJsonObject bad = toJson(web);
        bad.insert(QStringLiteral("host"), QStringLiteral("{not a server}"));
        // The three texts go into one arg call, which fills the places in a single pass; chained
        // calls would also replace a "%2" occurring inside a record.
        const QString text =
            QStringLiteral("[%1,%2,%3]")
                .arg(QString::fromUtf8(compact(toJson(web))), QString::fromUtf8(compact(bad)),
                     QString::fromUtf8(compact(toJson(db))));
        settings().set(Settings::FilesQueue, QVariant(text));

        QCOMPARE(QueuedTransfer::load(reopen()), (QList<QueuedTransfer>{web, db}));
        // The backup holds the whole list as it was, not just the record that couldn't be read.
        QCOMPARE(reopen().string(QStringLiteral("filesQueue-backup")), text);
        QCOMPARE(QueuedTransfer::take(Web, reopen()), QList<QueuedTransfer>{web});
        Defaults &after = reopen();
        // The take stored the queue again without the bad record, so from here on it reads
        // cleanly.
        QCOMPARE(QueuedTransfer::load(after), QList<QueuedTransfer>{db});
        // Reading the now valid queue must not replace the backup, which remains the one place
        // that still has the bad record.
        QCOMPARE(after.string(QStringLiteral("filesQueue-backup")), text);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestQueuedTransfer)
#include "tst_queuedtransfer.moc"
