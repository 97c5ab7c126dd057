#include "TempSettings.h"
#include "platform/Defaults.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <sys/stat.h>

class TestDefaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void registeredValuesAreFallbacksOnly()
    {
        TempSettings settings;
        {
            Defaults &defaults = settings.defaults();
            defaults.registerDefaults({{QStringLiteral("fontSize"), 13.0},
                                       {QStringLiteral("blur"), true},
                                       {QStringLiteral("theme"), QStringLiteral("Dracula")}});
            QCOMPARE(defaults.number(QStringLiteral("fontSize")), 13.0);
            QCOMPARE(defaults.boolean(QStringLiteral("blur")), true);
            QCOMPARE(defaults.string(QStringLiteral("theme")), QStringLiteral("Dracula"));
            QVERIFY(!defaults.contains(QStringLiteral("theme")));
            QVERIFY(!defaults.object(QStringLiteral("theme")).isValid());
            defaults.set(QStringLiteral("theme"), QStringLiteral("Nord"));
        }
        const Defaults &reread = settings.reopen();
        QCOMPARE(reread.string(QStringLiteral("theme")), QStringLiteral("Nord"));
        QVERIFY(!reread.contains(QStringLiteral("fontSize")));
        QVERIFY(!reread.contains(QStringLiteral("blur")));
    }

    void typedValuesSurviveTheFile()
    {
        TempSettings settings;
        const QByteArray json = R"([{"name":"a=b; c","path":"/x\ny"}])";
        {
            Defaults &defaults = settings.defaults();
            defaults.set(QStringLiteral("confirmQuit"), false);
            defaults.set(QStringLiteral("keepAlive"), 45);
            defaults.set(QStringLiteral("opacity"), 0.75);
            defaults.set(QStringLiteral("logDirectory"), QStringLiteral("~/Logs, \"quoted\" ü"));
            defaults.setData(QStringLiteral("hosts"), json);
        }
        Defaults &defaults = settings.reopen();
        defaults.registerDefaults({{QStringLiteral("confirmQuit"), true}});
        QCOMPARE(defaults.boolean(QStringLiteral("confirmQuit")), false);
        QCOMPARE(defaults.integer(QStringLiteral("keepAlive")), 45);
        QCOMPARE(defaults.number(QStringLiteral("opacity")), 0.75);
        QCOMPARE(defaults.string(QStringLiteral("logDirectory")),
                 QStringLiteral("~/Logs, \"quoted\" ü"));
        QCOMPARE(defaults.data(QStringLiteral("hosts")), json);
        QVERIFY(defaults.data(QStringLiteral("snippets")).isEmpty());
    }

    // A stored value that is not of the asked type reads as the registered default.
    void wrongTypeFallsBack_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("text for a flag") << QStringLiteral("maybe");
        QTest::newRow("empty") << QString();
        QTest::newRow("number past the integers") << QStringLiteral("1e300");
        QTest::newRow("number below the integers") << QStringLiteral("-1e19");
        QTest::newRow("not a number") << QStringLiteral("nan");
    }
    void wrongTypeFallsBack()
    {
        QFETCH(QString, stored);
        TempSettings settings;
        Defaults &defaults = settings.defaults();
        defaults.registerDefaults({{QStringLiteral("flag"), true}, {QStringLiteral("count"), 5}});
        defaults.set(QStringLiteral("flag"), stored);
        defaults.set(QStringLiteral("count"), stored);
        QCOMPARE(defaults.boolean(QStringLiteral("flag")), true);
        QCOMPARE(defaults.integer(QStringLiteral("count")), 5);
        QCOMPARE(defaults.object(QStringLiteral("flag")).toString(), stored);
    }

    void changeSignalNamesTheKey()
    {
        TempSettings settings;
        Defaults &defaults = settings.defaults();
        QSignalSpy spy(&defaults, &Defaults::changed);
        defaults.set(QStringLiteral("theme"), QStringLiteral("Nord"));
        defaults.setData(QStringLiteral("hosts"), "[]");
        defaults.remove(QStringLiteral("theme"));
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("theme"));
        QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("hosts"));
        QCOMPARE(spy.at(2).at(0).toString(), QStringLiteral("theme"));
        QVERIFY(!defaults.contains(QStringLiteral("theme")));
    }

    // A file QSettings cannot parse is copied aside before anything could overwrite it.
    void unreadableFileIsKept()
    {
        TempSettings settings;
        const QString file = settings.path(QStringLiteral("corrupt.ini"));
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::WriteOnly));
        const QByteArray garbage("[General\nhosts=[{\"id\":1}]\n");
        raw.write(garbage);
        raw.close();
        {
            Defaults defaults(file);
            defaults.set(QStringLiteral("theme"), QStringLiteral("Nord"));
        }
        const QStringList kept =
            QFileInfo(file).dir().entryList({QStringLiteral("corrupt.ini.corrupt-*")});
        QCOMPARE(kept.size(), 1);
        QFile backup(settings.path(kept.first()));
        QVERIFY(backup.open(QIODevice::ReadOnly));
        QCOMPARE(backup.readAll(), garbage);
    }

    // A file that can't be written is reported once; the changes stay and are written, private,
    // once the way is free.
    void failedWriteIsReportedAndTriedAgain()
    {
        TempSettings settings;
        const QString path = settings.unwritablePath();
        QVERIFY(!path.isEmpty());
        {
            Defaults defaults(path);
            QSignalSpy failed(&defaults, &Defaults::writeFailed);
            defaults.set(QStringLiteral("theme"), QStringLiteral("Nord"));
            QTRY_COMPARE(failed.size(), 1); // written at the next turn of the loop
            QCOMPARE(failed.first().first().toString(), path);
            defaults.setData(QStringLiteral("hosts"), "[]");
            defaults.sync();
            QCOMPARE(failed.size(), 1);
            QCOMPARE(defaults.string(QStringLiteral("theme")), QStringLiteral("Nord"));

            QVERIFY(QFile::remove(QFileInfo(path).path()));
            defaults.set(QStringLiteral("font"), QStringLiteral("Mono"));
            defaults.sync();
            QCOMPARE(failed.size(), 1);
        }
        struct stat status = {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        QCOMPARE(int(status.st_mode & 07777), 0600);
        Defaults reread(path);
        QCOMPARE(reread.string(QStringLiteral("theme")), QStringLiteral("Nord"));
        QCOMPARE(reread.data(QStringLiteral("hosts")), QByteArray("[]"));
        QCOMPARE(reread.string(QStringLiteral("font")), QStringLiteral("Mono"));
    }

    // The file holds servers and password references: made private however permissive the
    // umask, and kept so when QSettings rewrites it. A folder that was there keeps its mode.
    void fileIsPrivate()
    {
        TempSettings settings;
        const QString existing = settings.path(QStringLiteral("config"));
        QVERIFY(QDir().mkdir(existing));
        QVERIFY(QFile::setPermissions(existing, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                    QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                    QFileDevice::ExeOther));
        const QString file = existing + QStringLiteral("/Quillmere/deeper/Quillmere.ini");
        const auto mode = [](const QString &path) {
            struct stat status = {};
            return ::stat(QFile::encodeName(path).constData(), &status) == 0
                       ? int(status.st_mode & 07777)
                       : -1;
        };
        const mode_t umask = ::umask(022);
        {
            Defaults defaults(file);
            defaults.set(QStringLiteral("theme"), QStringLiteral("Nord"));
            defaults.sync();
            QCOMPARE(mode(file), 0600);
            defaults.setData(QStringLiteral("hosts"), "[]");
            defaults.sync();
        }
        ::umask(umask);
        QCOMPARE(Defaults(file).string(QStringLiteral("theme")), QStringLiteral("Nord"));
        QCOMPARE(mode(file), 0600);
        QCOMPARE(mode(existing + QStringLiteral("/Quillmere/deeper")), 0700);
        QCOMPARE(mode(existing + QStringLiteral("/Quillmere")), 0700);
        QCOMPARE(mode(existing), 0755);
    }

    // What QSettings reads from lines written by hand, and the text a backup keeps of them.
    void handWrittenLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("text");
        QTest::addColumn<QString>("original");
        QTest::newRow("quoted") << QByteArray("\"a, \\\"b\\\"\"") << true
                                << QStringLiteral(R"(a, "b")");
        QTest::newRow("escaped quotes")
            << QByteArray("{\\\"a\\\":1}") << true << QStringLiteral(R"({"a":1})");
        QTest::newRow("number") << QByteArray("42") << true << QStringLiteral("42");
        QTest::newRow("unquoted commas") << QByteArray(R"([{"a":1},{"b":2}])") << false
                                         << QStringLiteral(R"([{"a":1},{"b":2}])");
        QTest::newRow("unquoted quotes")
            << QByteArray(R"([{"a":1}])") << true << QStringLiteral(R"([{"a":1}])");
    }
    void handWrittenLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, text);
        QFETCH(QString, original);
        TempSettings settings;
        {
            QFile file(settings.filePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General]\nvalue=" + line + "\n[other]\nvalue=elsewhere\n");
        }
        Defaults &defaults = settings.reopen();
        QCOMPARE(defaults.holdsText(QStringLiteral("value")), text);
        QCOMPARE(defaults.originalText(QStringLiteral("value")), original);
        QVERIFY(defaults.holdsText(QStringLiteral("absent")));
        QVERIFY(defaults.originalText(QStringLiteral("absent")).isEmpty());
        defaults.keepBackup(QStringLiteral("value"));
        defaults.keepBackup(QStringLiteral("value"));
        Defaults &again = settings.reopen();
        QCOMPARE(again.string(QStringLiteral("value-backup")), original);
        QVERIFY(!again.contains(QStringLiteral("value-backup-2")));
    }

    // The process's settings can be swapped for others and put back; an object that goes
    // stops being the shared one.
    void sharedSettingsCanBeSwapped()
    {
        TempSettings settings;
        auto first = std::make_unique<Defaults>(settings.path(QStringLiteral("first.ini")));
        Defaults second(settings.path(QStringLiteral("second.ini")));
        Defaults *before = Defaults::setShared(first.get());
        QCOMPARE(&Defaults::shared(), first.get());
        QCOMPARE(Defaults::setShared(&second), first.get());
        QCOMPARE(&Defaults::shared(), &second);
        QCOMPARE(Defaults::setShared(first.get()), &second);
        first.reset();
        QCOMPARE(Defaults::setShared(&second), nullptr);
        QCOMPARE(Defaults::setShared(before), &second);
    }
};

QTEST_GUILESS_MAIN(TestDefaults)
#include "tst_defaults.moc"
