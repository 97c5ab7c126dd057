#include "files/FolderWatch.h"

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// The folder watch: its watches made on a thread of its own, exactly the folders last asked
// for, and the changes reported on the main thread.
class TestFolderWatch : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    static bool write(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    }

    // The value of a future from the watching thread, the event loop running meanwhile.
    static QStringList answer(QFuture<QStringList> future)
    {
        if (!QTest::qWaitFor([&future] { return future.isFinished(); }, QuillmereTryMs))
            return {QStringLiteral("no answer")};
        QStringList value = future.result();
        value.sort();
        return value;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const char *name : {"a", "b", "c"})
            QVERIFY(QDir(m_dir.path()).mkpath(QString::fromLatin1(name)));
    }

    void followsTheFoldersAsked_data()
    {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("then");
        QTest::newRow("one left") << QStringList{"a", "b"} << QStringList{"b"};
        QTest::newRow("another") << QStringList{"a"} << QStringList{"c"};
        QTest::newRow("one more") << QStringList{"a"} << QStringList{"a", "b"};
        QTest::newRow("the same twice") << QStringList{"b"} << QStringList{"b", "b"};
    }
    // After each request the folders asked for, and only those, are watched; a change in a
    // folder left is not reported, one in a folder asked for is, on the main thread.
    void followsTheFoldersAsked()
    {
        QFETCH(QStringList, first);
        QFETCH(QStringList, then);
        FolderWatch watch;
        const auto paths = [this](const QStringList &names) {
            QStringList all;
            for (const QString &name : names) {
                if (!all.contains(path(name)))
                    all.append(path(name));
            }
            all.sort();
            return all;
        };
        QCOMPARE(answer(watch.watchOnly(paths(first))), QStringList());
        QCOMPARE(answer(watch.folders()), paths(first));
        QCOMPARE(answer(watch.watchOnly(paths(then))), QStringList());
        QCOMPARE(answer(watch.folders()), paths(then));

        QStringList reported;
        bool onMainThread = true;
        connect(&watch, &FolderWatch::directoryChanged, this, [&](const QString &folder) {
            onMainThread = onMainThread && QThread::currentThread() == thread();
            reported.append(folder);
        });
        // Every folder changes, those left first: their news would come before the last one's.
        QStringList left;
        for (const QString &folder : paths(first + then)) {
            if (!paths(then).contains(folder))
                left.append(folder);
        }
        const QString last = paths(then).constLast();
        static int files = 0;
        for (const QString &folder : left + paths(then))
            QVERIFY(write(folder + QStringLiteral("/f%1").arg(++files)));
        QTRY_VERIFY(reported.contains(last));
        QVERIFY(onMainThread);
        for (const QString &folder : left)
            QVERIFY2(!reported.contains(folder), qPrintable(folder));
    }

    // A folder that is not there is refused and not watched; the others are.
    void refusesWhatIsNotThere()
    {
        FolderWatch watch;
        const QString missing = path(QStringLiteral("missing"));
        QCOMPARE(answer(watch.watchOnly({missing, path(QStringLiteral("a"))})),
                 QStringList{missing});
        QCOMPARE(answer(watch.folders()), QStringList{path(QStringLiteral("a"))});
    }

    // A watched folder removed and made anew at its place is watched anew when asked for
    // again: a change in the new folder is reported.
    void folderMadeAnew()
    {
        FolderWatch watch;
        const QString folder = path(QStringLiteral("anew"));
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(answer(watch.watchOnly({folder})), QStringList());
        QSignalSpy reported(&watch, &FolderWatch::directoryChanged);
        QVERIFY(QDir(folder).removeRecursively());
        QTRY_VERIFY(!reported.isEmpty());
        QTRY_COMPARE(answer(watch.folders()), QStringList());
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(answer(watch.watchOnly({folder})), QStringList());
        QCOMPARE(answer(watch.folders()), QStringList{folder});
        reported.clear();
        QVERIFY(write(folder + QStringLiteral("/new")));
        QTRY_VERIFY(!reported.isEmpty());
        QCOMPARE(reported.constLast().constFirst().toString(), folder);
    }
};

QTEST_GUILESS_MAIN(TestFolderWatch)
#include "tst_folderwatch.moc"
