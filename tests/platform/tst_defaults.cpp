/*
 * Puts a settings store, backed by an ini file, through its whole life: fallbacks, typed values,
 * damaged files, failed writes, file modes, rapid changes and a killed process. Most tests change
 * values through one object, end or reopen it so that the changes reach the disk, and then read
 * them through a new object or from the file's raw lines. Writes happen later than the changes, at
 * a turn of the event loop, at sync() or when the object goes, so the tests wait for one of these
 * before they look at the file. Each test has temporary settings of its own.
 */
#include "SignalProcess.h"
#include "TempSettings.h"
#include "platform/Defaults.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <csignal>
#include <sys/stat.h>

namespace {

// The file's lines as a new process finds them on the disk.
QStringList fileLines(const QString &path)
{
    // A file that can't be opened gives an empty list, the same as an empty file, so an empty
    // result also covers a file that was never made.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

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
            // A registered value is found by the typed readers, but it doesn't count as stored.
            QVERIFY(!defaults.contains(QStringLiteral("theme")));
            QVERIFY(!defaults.object(QStringLiteral("theme")).isValid());
            defaults.set(QStringLiteral("theme"), QStringLiteral("Nord"));
        }
        // Only the value that was set has gone into the file. Registered values belong to the
        // object they were registered with, so the new one knows nothing of them.
        const Defaults &reread = settings.reopen();
        QCOMPARE(reread.string(QStringLiteral("theme")), QStringLiteral("Nord"));
        QVERIFY(!reread.contains(QStringLiteral("fontSize")));
        QVERIFY(!reread.contains(QStringLiteral("blur")));
    }

    void typedValuesSurviveTheFile()
    {
        TempSettings settings;
        // Holds characters that mean something in an ini file: quotes, an equals sign, a semicolon
        // and a backslash. In this raw string \n is two characters, not a line break.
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
        // The fallback is the opposite of the stored value, so a stored false that was taken for a
        // missing value would show as true.
        defaults.registerDefaults({{QStringLiteral("confirmQuit"), true}});
        QCOMPARE(defaults.boolean(QStringLiteral("confirmQuit")), false);
        QCOMPARE(defaults.integer(QStringLiteral("keepAlive")), 45);
        QCOMPARE(defaults.number(QStringLiteral("opacity")), 0.75);
        QCOMPARE(defaults.string(QStringLiteral("logDirectory")),
                 QStringLiteral("~/Logs, \"quoted\" ü"));
        QCOMPARE(defaults.data(QStringLiteral("hosts")), json);
        // A key that was never set reads as empty data.
        QVERIFY(defaults.data(QStringLiteral("snippets")).isEmpty());
    }

    // A stored value that is not of the asked type reads as the registered default.
    void wrongTypeFallsBack_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("text for a flag") << QStringLiteral("maybe");
        QTest::newRow("empty") << QString();
        // A valid number, but far beyond any integer type; converting it without a range check
        // would be undefined behaviour in C++.
        QTest::newRow("number past the integers") << QStringLiteral("1e300");
        // Lies below the smallest 64-bit integer, which is about -9.2e18.
        QTest::newRow("number below the integers") << QStringLiteral("-1e19");
        // May be parsed as a floating-point value, yet has no integer to stand for it.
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
        // The fallback applies to typed reading alone: the stored text is left as it was.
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
        // The event loop hasn't run since the changes, so each signal must be sent within the call
        // that makes the change: one each for set(), setData() and remove().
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
        // The section header lacks its closing bracket, which makes the file unparsable.
        const QByteArray garbage("[General\nhosts=[{\"id\":1}]\n");
        raw.write(garbage);
        raw.close();
        {
            Defaults defaults(file);
            defaults.set(QStringLiteral("theme"), QStringLiteral("Nord"));
        }
        // The end of the copy's name isn't fixed, so the copy is looked up by its beginning.
        const QStringList kept =
            QFileInfo(file).dir().entryList({QStringLiteral("corrupt.ini.corrupt-*")});
        QCOMPARE(kept.size(), 1);
        QFile backup(settings.path(kept.first()));
        QVERIFY(backup.open(QIODevice::ReadOnly));
        // The copy must hold the original bytes, without the theme that was set afterwards.
        QCOMPARE(backup.readAll(), garbage);
    }

    // A file that can't be written is reported once; the changes stay and are written, private,
    // once the way is free.
    void failedWriteIsReportedAndTriedAgain()
    {
        TempSettings settings;
        // A plain file stands where the settings' folder should be, so the folder can't be made
        // until that file is removed below.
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
            // The second write fails too, but the signal isn't sent again for it.
            QCOMPARE(failed.size(), 1);
            QCOMPARE(defaults.string(QStringLiteral("theme")), QStringLiteral("Nord"));

            // With the plain file gone, the next write can make the folder and the settings file.
            QVERIFY(QFile::remove(QFileInfo(path).path()));
            defaults.set(QStringLiteral("font"), QStringLiteral("Mono"));
            defaults.sync();
            QCOMPARE(failed.size(), 1);
        }
        struct stat status = {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        // The mask keeps the permission bits and drops the file type that st_mode also holds.
        QCOMPARE(int(status.st_mode & 07777), 0600);
        // The first two values were set while writing failed and the third after the way was free;
        // all of them must be in the file.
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
        // Neither folder below the existing one is there yet, so the store has to make both.
        const QString file = existing + QStringLiteral("/Quillmere/deeper/Quillmere.ini");
        // Gives -1 when there is nothing at the path, which equals no mode, so a missing file
        // fails the comparison.
        const auto mode = [](const QString &path) {
            struct stat status = {};
            return ::stat(QFile::encodeName(path).constData(), &status) == 0
                       ? int(status.st_mode & 07777)
                       : -1;
        };
        // With this mask a new file would ordinarily get 0644 and a new folder 0755, so the
        // private modes below can't come from the mask. It holds for the whole process, so the
        // earlier one is put back afterwards.
        const mode_t umask = ::umask(022);
        {
            Defaults defaults(file);
            defaults.set(QStringLiteral("theme"), QStringLiteral("Nord"));
            defaults.sync();
            QCOMPARE(mode(file), 0600);
            // A second change makes the file be written again, which must not widen its mode.
            defaults.setData(QStringLiteral("hosts"), "[]");
            defaults.sync();
        }
        ::umask(umask);
        QCOMPARE(Defaults(file).string(QStringLiteral("theme")), QStringLiteral("Nord"));
        QCOMPARE(mode(file), 0600);
        QCOMPARE(mode(existing + QStringLiteral("/Quillmere/deeper")), 0700);
        QCOMPARE(mode(existing + QStringLiteral("/Quillmere")), 0700);
        // Still the mode given above: everything for the owner, reading and entering for the
        // others.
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
        // QSettings splits an unquoted value at its commas, so this one reads as a list and not as
        // text. It also drops the bare quotes, so the original can't be put together from the
        // parts it returns.
        QTest::newRow("unquoted commas") << QByteArray(R"([{"a":1},{"b":2}])") << false
                                         << QStringLiteral(R"([{"a":1},{"b":2}])");
        // Without a comma the value stays one text, but its bare quotes are still lost in reading;
        // the expected original has them.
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
            // Keys without a section belong to [General]. The same key in another section shows
            // that the lookup of the original line doesn't stray there.
            file.write("[General]\nvalue=" + line + "\n[other]\nvalue=elsewhere\n");
        }
        Defaults &defaults = settings.reopen();
        QCOMPARE(defaults.holdsText(QStringLiteral("value")), text);
        QCOMPARE(defaults.originalText(QStringLiteral("value")), original);
        // An absent key counts as text, although its original is empty.
        QVERIFY(defaults.holdsText(QStringLiteral("absent")));
        QVERIFY(defaults.originalText(QStringLiteral("absent")).isEmpty());
        defaults.keepBackup(QStringLiteral("value"));
        // Keeping the same text twice must leave one backup, without a second, numbered one.
        defaults.keepBackup(QStringLiteral("value"));
        Defaults &again = settings.reopen();
        QCOMPARE(again.string(QStringLiteral("value-backup")), original);
        QVERIFY(!again.contains(QStringLiteral("value-backup-2")));
    }

    // Changes come faster than the disk takes them: each key's last value is in the file once
    // the object has gone, however many writes were still to come or under way.
    void lastChangesAreWritten_data()
    {
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<bool>("loopTurns"); // between rounds, so that writes run meanwhile
        // All changes are made before the loop can run, so the object's end has to see to the last
        // value.
        QTest::newRow("one key, 1000 values in one turn") << 1 << 1000 << false;
        QTest::newRow("one key, 300 values") << 1 << 300 << true;
        QTest::newRow("300 keys, 5 values each") << 300 << 5 << true;
    }
    void lastChangesAreWritten()
    {
        QFETCH(int, keys);
        QFETCH(int, rounds);
        QFETCH(bool, loopTurns);
        TempSettings settings;
        const QString file = settings.path(QStringLiteral("rapid.ini"));
        // In the last round every third key is removed instead.
        const auto removed = [rounds](int key, int round) {
            // With 300 keys this removes 2, 5, 8 and so on, 100 in all. With a single key, number
            // 0, nothing is removed.
            return round == rounds - 1 && key % 3 == 2;
        };
        {
            Defaults defaults(file);
            for (int round = 0; round < rounds; ++round) {
                for (int key = 0; key < keys; ++key) {
                    const QString name = QStringLiteral("key%1").arg(key);
                    if (removed(key, round))
                        defaults.remove(name);
                    else
                        defaults.set(name, QStringLiteral("value%1-%2").arg(key).arg(round));
                }
                // Lets writes start between rounds, so that later changes arrive while earlier
                // ones may be under way.
                if (loopTurns)
                    QCoreApplication::processEvents();
            }
        }
        // Taken from the disk before another object opens the file, and after the first one has
        // gone. QSettings objects in one process can share what they hold of a file, so the raw
        // lines are the proof that it was written.
        const QStringList lines = fileLines(file);
        Defaults reread(file);
        for (int key = 0; key < keys; ++key) {
            const QString name = QStringLiteral("key%1").arg(key);
            if (removed(key, rounds - 1)) {
                QVERIFY(!reread.contains(name));
                // The pattern runs from the start of the line to the equals sign, so key2 doesn't
                // match the line of key20.
                QVERIFY(lines.filter(QRegularExpression(QLatin1Char('^') + name + u'=')).isEmpty());
                continue;
            }
            const QString last = QStringLiteral("value%1-%2").arg(key).arg(rounds - 1);
            QCOMPARE(reread.string(name), last);
            QVERIFY2(lines.contains(name + u'=' + last), qPrintable(name));
        }
    }

    // A write that fails while the event loop writes the changes: one warning and one signal,
    // on the main thread, however many writes fail; the changes stay and go into the file with
    // the first write that can be made.
    void failedWritesWarnOnceAndKeepTheChanges()
    {
        TempSettings settings;
        const QString path = settings.unwritablePath();
        QVERIFY(!path.isEmpty());
        Defaults defaults(path);
        QSignalSpy flushed(&defaults, &Defaults::flushed);
        QList<QThread *> reported;
        // A direct connection runs the function in the thread that sends the signal. A queued one
        // would run it in the receiver's thread and hide a signal sent from elsewhere.
        connect(
            &defaults, &Defaults::writeFailed, this,
            [&reported] { reported.append(QThread::currentThread()); }, Qt::DirectConnection);
        const QRegularExpression warning(QStringLiteral("^Could not write the settings file"));
        // The first matching warning is expected and swallowed, and the test fails if it doesn't
        // come. The next line turns any further one into a failure.
        QTest::ignoreMessage(QtWarningMsg, warning);
        QTest::failOnWarning(warning);
        for (int i = 0; i < 3; ++i) {
            defaults.set(QStringLiteral("theme"), QStringLiteral("Theme%1").arg(i));
            defaults.set(QStringLiteral("count%1").arg(i), i);
            // The signal comes after a failed write too. Waiting for it in each round makes three
            // separate attempts, where changes made in one go could share a single write.
            QTRY_COMPARE(flushed.size(), i + 1);
            QCOMPARE(defaults.string(QStringLiteral("theme")), QStringLiteral("Theme%1").arg(i));
        }
        QCOMPARE(reported, QList<QThread *>{QCoreApplication::instance()->thread()});
        QVERIFY(fileLines(path).isEmpty());

        QVERIFY(QFile::remove(QFileInfo(path).path()));
        defaults.set(QStringLiteral("font"), QStringLiteral("Mono"));
        // The fourth signal belongs to the first write that can succeed.
        QTRY_COMPARE(flushed.size(), 4);
        const QStringList lines = fileLines(path);
        // Of the three themes only the last is left, while each failed round's own count must have
        // been kept.
        for (const QString &line :
             {QStringLiteral("theme=Theme2"), QStringLiteral("count0=0"),
              QStringLiteral("count1=1"), QStringLiteral("count2=2"), QStringLiteral("font=Mono")})
            QVERIFY2(lines.contains(line), qPrintable(line));
        QCOMPARE(reported.size(), 1);
    }

    // A program killed once its settings were written leaves them in the file, and the file
    // whole: also when it is killed while it goes on writing.
    void killedProgramLeavesItsWrittenChanges_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("idle") << QStringLiteral("idle");
        QTest::newRow("writing on") << QStringLiteral("busy");
    }
    void killedProgramLeavesItsWrittenChanges()
    {
        QFETCH(QString, mode);
        constexpr int Count = 200;
        TempSettings settings;
        const QString file = settings.path(QStringLiteral("killed/Quillmere.ini"));
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(SETTINGS_WRITING), {file, QString::number(Count), mode});
        QVERIFY(child.waitForStarted());
        QByteArray out;
        // The output can come in pieces, so it is gathered until the whole word is there; each
        // wait for more is bounded.
        while (!out.contains("written\n")) {
            QVERIFY2(child.waitForReadyRead(QuillmereTryMs), out.constData());
            out += child.readAllStandardOutput();
        }
        // SIGKILL can't be caught, so the child gets no chance to write anything on its way out.
        QVERIFY(signalProcess(child.processId(), SIGKILL));
        QVERIFY(child.waitForFinished(QuillmereTryMs));
        // Shows that the signal ended the child and that it hadn't stopped by itself.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // This process has not read the file before: QSettings reads it from the disk.
        QSettings stored(file, QSettings::IniFormat);
        // A file cut off in the middle of a write could fail to parse or lack keys, so both the
        // status and the number of keys are checked.
        QCOMPARE(stored.status(), QSettings::NoError);
        QStringList keys = stored.allKeys();
        // The kill may come before the first "extra" is in the file, so the key may be missing. If
        // it is there, it is at least 1, as the child counts up before it sets the value. Taking
        // it out leaves exactly the 200 keys.
        if (mode == QLatin1String("busy") && keys.removeOne(QStringLiteral("extra"))) {
            bool number = false;
            QVERIFY(stored.value(QStringLiteral("extra")).toLongLong(&number) > 0 && number);
        }
        QCOMPARE(keys.size(), Count);
        for (int i = 0; i < Count; ++i) {
            QCOMPARE(stored.value(QStringLiteral("key%1").arg(i)).toString(),
                     QStringLiteral("value%1").arg(i));
        }
    }

    // The process's settings can be swapped for others and put back; an object that goes
    // stops being the shared one.
    void sharedSettingsCanBeSwapped()
    {
        TempSettings settings;
        auto first = std::make_unique<Defaults>(settings.path(QStringLiteral("first.ini")));
        Defaults second(settings.path(QStringLiteral("second.ini")));
        // setShared() returns the settings it replaces. They are kept here so that the last line
        // can put them back before the second object, a local, goes out of scope.
        Defaults *before = Defaults::setShared(first.get());
        QCOMPARE(&Defaults::shared(), first.get());
        QCOMPARE(Defaults::setShared(&second), first.get());
        QCOMPARE(&Defaults::shared(), &second);
        QCOMPARE(Defaults::setShared(first.get()), &second);
        // Destroyed while it is the shared one. The next swap must then return null and not a
        // pointer to the object that has gone.
        first.reset();
        QCOMPARE(Defaults::setShared(&second), nullptr);
        QCOMPARE(Defaults::setShared(before), &second);
    }
};

QTEST_GUILESS_MAIN(TestDefaults)
#include "tst_defaults.moc"
