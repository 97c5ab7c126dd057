/*
 * Checks three things about TransferLog: the text it makes of a record, the path it derives from
 * the environment, and what its write leaves on disk. The tests share the process environment,
 * where XDG_STATE_HOME points at a temporary folder from initTestCase on. A test that changes a
 * variable puts it back before it compares, because a failed check returns from the function at
 * once. The write test also needs that folder to hold no log yet, so no earlier test may write one
 * there.
 */
#include "TempSettings.h"
#include "platform/Defaults.h"
#include "transfers/TransferLog.h"
#include "transfers/TransferSettings.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using Record = TransferLog::Record;
// Lets the data table carry a whole Record as a column, which QFETCH then reads back by type.
Q_DECLARE_METATYPE(Record)

// The lines of the transfers log, and the file they go to.
class TestTransferLog : public QObject {
    Q_OBJECT
    QTemporaryDir m_state;

    // The base that other rows and tests alter. It sets no error, so its line ends in a tab and an
    // empty last field.
    static Record record()
    {
        Record r;
        r.serverName = QStringLiteral("web");
        r.serverAddress = QStringLiteral("203.0.113.5");
        r.upload = true;
        r.name = QStringLiteral("site.tar");
        r.size = 2048;
        r.result = QStringLiteral("done");
        return r;
    }

private Q_SLOTS:
    void initTestCase() { qputenv("XDG_STATE_HOME", m_state.path().toUtf8()); }

    void line_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<Record>("record");
        QTest::addColumn<QByteArray>("expected");
        const Record plain = record();
        // line() always passes 10:30:05 UTC, so each row's expected time is that moment plus the
        // zone's offset: here 10:30:05 + 1:00 = 11:30:05.
        QTest::newRow("an upload, in a zone an hour ahead")
            << QByteArray("Europe/Paris") << plain
            << QByteArray("2026-01-15T11:30:05+0100\tweb\tupload\tsite.tar\t2048\tdone\t\n");
        QTest::newRow("a half-hour zone behind") << QByteArray("America/St_Johns") << plain
                                                 << QByteArray("2026-01-15T07:00:05-0330\tweb\t"
                                                               "upload\tsite.tar\t2048\tdone\t\n");
        // A zone given by its rule rather than by name: five and a half hours behind.
        QTest::newRow("five and a half hours behind")
            << QByteArray("XST+5:30") << plain
            << QByteArray("2026-01-15T05:00:05-0530\tweb\tupload\tsite.tar\t2048\tdone\t\n");
        // A zero offset is written as Z, not as +0000.
        QTest::newRow("UTC") << QByteArray("UTC") << plain
                             << QByteArray(
                                    "2026-01-15T10:30:05Z\tweb\tupload\tsite.tar\t2048\tdone\t\n");
        // With no server name the address takes the first field, and a size that isn't set becomes
        // "-", so the number of fields stays the same.
        Record nameless = plain;
        nameless.serverName.clear();
        nameless.upload = false;
        nameless.size.reset();
        nameless.result = QStringLiteral("failed");
        nameless.error = QStringLiteral("No such file");
        QTest::newRow("a nameless server, no size, an error")
            << QByteArray("UTC") << nameless
            << QByteArray("2026-01-15T10:30:05Z\t203.0.113.5\tdownload\tsite.tar\t-\tfailed\t"
                          "No such file\n");
        // A tab or newline kept in a name would split the field or the record. A whole run becomes
        // one space: the three characters "\r\n\t" before the d give a single one.
        Record breaks = plain;
        breaks.name = QStringLiteral("a\tb\nc\r\n\td");
        breaks.error = QStringLiteral("line one\nline two");
        breaks.result = QStringLiteral("stopped");
        QTest::newRow("tabs and line breaks become one space")
            << QByteArray("UTC") << breaks
            << QByteArray("2026-01-15T10:30:05Z\tweb\tupload\ta b c d\t2048\tstopped\t"
                          "line one line two\n");
        // Escape, 0x9b, the lone surrogate 0xDCFF and 0x7f each become one U+FFFD. The printable
        // "[31m" after the escape stays, and so does the é.
        Record controls = plain;
        controls.name = QStringLiteral("x\x1b[31my") + QChar(0x9b) + QChar(char16_t(0xDCFF)) +
                        QStringLiteral("\x7f") + QStringLiteral("é");
        QTest::newRow("controls and bytes that were not text become U+FFFD")
            << QByteArray("UTC") << controls
            << (QStringLiteral("2026-01-15T10:30:05Z\tweb\tupload\tx\uFFFD[31my\uFFFD\uFFFD"
                               "\uFFFDé\t2048\tdone\t\n")
                    .toUtf8());
    }
    void line()
    {
        QFETCH(QByteArray, zone);
        QFETCH(Record, record);
        QFETCH(QByteArray, expected);
        const QByteArray before = qgetenv("TZ");
        // The zone must be in place before the call, since the line gives the UTC moment in local
        // time.
        qputenv("TZ", zone);
        const QByteArray got =
            TransferLog::line(record, QDateTime(QDate(2026, 1, 15), QTime(10, 30, 5), Qt::UTC));
        qputenv("TZ", before);
        QCOMPARE(got, expected);
    }

    // Only the absolute path is used as given; the other two rows fall back to .local/state in the
    // home folder.
    void filePath_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QString>("expected");
        QTest::newRow("set") << QByteArray("/srv/state") << "/srv/state/Quillmere/Transfers.log";
        QTest::newRow("unset") << QByteArray()
                               << QDir::homePath() + "/.local/state/Quillmere/Transfers.log";
        QTest::newRow("relative") << QByteArray("state")
                                  << QDir::homePath() + "/.local/state/Quillmere/Transfers.log";
    }
    void filePath()
    {
        QFETCH(QByteArray, state);
        QFETCH(QString, expected);
        qputenv("XDG_STATE_HOME", state);
        const QString got = TransferLog::filePath();
        // Put back before the comparison, so that a failing row can't send later tests' logs
        // elsewhere.
        qputenv("XDG_STATE_HOME", m_state.path().toUtf8());
        QCOMPARE(got, expected);
    }

    // Off, nothing is made; on, a private folder and file, then each record appended.
    void writes()
    {
        TempSettings settings(TempSettings::ProductDefaults);
        const QString path = TransferLog::filePath();
        const QString folder = QFileInfo(path).absolutePath();
        // Logging hasn't been turned on yet, so this call must not even create the folder.
        TransferLog::write(settings.defaults(), record());
        QVERIFY(!QFileInfo::exists(folder));

        settings->set(Settings::FilesLogTransfers, true);
        TransferLog::write(settings.defaults(), record());
        Record second = record();
        second.name = QStringLiteral("second");
        TransferLog::write(settings.defaults(), second);
        // The mask is hexadecimal, as Qt's flags are: 0x0070 covers the group and 0x0007 everyone
        // else.
        QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFile::Permissions());
        // Qt reports the owner's rights and the current user's separately; both appear because the
        // test's own user made the file.
        QCOMPARE(QFile::permissions(path),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        QFile log(path);
        QVERIFY(log.open(QIODevice::ReadOnly));
        // Two lines that each end in a newline split into three parts, the last one empty. A third
        // record, such as the one written while logging was off, would make four.
        const QList<QByteArray> lines = log.readAll().split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.at(0).contains("\tsite.tar\t"));
        QVERIFY(lines.at(1).contains("\tsecond\t"));
        QVERIFY(lines.at(2).isEmpty());
    }

    // A folder that cannot be made loses the line, quietly.
    void anUnwritableFolderLosesTheLine()
    {
        TempSettings settings(TempSettings::ProductDefaults);
        settings->set(Settings::FilesLogTransfers, true);
        QTemporaryDir dir;
        // A plain file stands where the state folder should be, so creating a folder beneath it
        // fails whatever rights the user has.
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("XDG_STATE_HOME", blocker.fileName().toUtf8());
        TransferLog::write(settings.defaults(), record());
        qputenv("XDG_STATE_HOME", m_state.path().toUtf8());
        QVERIFY(!QFileInfo::exists(blocker.fileName() + QStringLiteral("/Quillmere")));
    }
};

QTEST_MAIN(TestTransferLog)
#include "tst_transferlog.moc"
