#include "platform/Descriptor.h"
#include "platform/InstanceFolders.h"
#include "platform/LocalTree.h"
#include "platform/RuntimeDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/file.h>

namespace {

bool write(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

bool exists(const QString &path)
{
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

} // namespace

// Each running instance keeps its temporary items in a locked folder of its own inside the
// user's temporary folder; a clean-up takes what no running instance holds, and nothing else.
class TestInstanceFolders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Another running instance's folder stays whole; one whose instance ended (its lock went
    // with it, as at a crash) goes, read-only folders and links in it too, never what a link
    // leads to; what earlier releases left right in the folder goes; other names stay.
    void sweep()
    {
        QTemporaryDir base;
        QTemporaryDir outside;
        QVERIFY(write(outside.filePath(QStringLiteral("canary"))));
        const std::optional<InstanceFolders::Held> running = InstanceFolders::make(base.path());
        QVERIFY(running);
        QCOMPARE(QFileInfo(running->path).path(), base.path());
        QVERIFY(QFileInfo(running->path).fileName().startsWith(QStringLiteral("instance-")));
        const QString live = running->path + QStringLiteral("/Quillmere-edit-1/file");
        QVERIFY(write(live));
        QString ended;
        {
            const std::optional<InstanceFolders::Held> gone = InstanceFolders::make(base.path());
            QVERIFY(gone);
            ended = gone->path;
            QVERIFY(write(ended + QStringLiteral("/Quillmere-drag-1/ro/file")));
            QVERIFY(QFile::setPermissions(ended + QStringLiteral("/Quillmere-drag-1/ro"),
                                          QFile::ReadOwner | QFile::ExeOwner));
            QVERIFY(QFile::link(outside.path(), ended + QStringLiteral("/Quillmere-link")));
        }
        QVERIFY(write(base.filePath(QStringLiteral("Quillmere-old/file"))));
        QVERIFY(write(base.filePath(QStringLiteral("quillmere-relay-1/file"))));
        QVERIFY(write(base.filePath(QStringLiteral("notes.txt"))));
        QVERIFY(QFile::link(outside.path(), base.filePath(QStringLiteral("instance-link"))));

        InstanceFolders::sweep(base.path());
        QVERIFY(exists(live));
        QVERIFY(!exists(ended));
        QVERIFY(!exists(base.filePath(QStringLiteral("Quillmere-old"))));
        QVERIFY(!exists(base.filePath(QStringLiteral("quillmere-relay-1"))));
        QVERIFY(exists(base.filePath(QStringLiteral("notes.txt"))));
        QVERIFY(exists(base.filePath(QStringLiteral("instance-link"))));
        QVERIFY(exists(outside.filePath(QStringLiteral("canary"))));
    }

    // A folder that a crash left half made (named, not yet locked) goes like a crashed
    // instance's; while an instance is making its own (it holds the base folder's lock
    // shared), a sweep leaves every half-made folder alone.
    void sweepHalfMade()
    {
        QTemporaryDir base;
        const QString halfMade = base.filePath(QStringLiteral(".making-instance-0123ABCD"));
        QVERIFY(QDir().mkdir(halfMade));
        {
            const Descriptor maker(
                ::open(QFile::encodeName(base.path()).constData(), O_RDONLY | O_DIRECTORY));
            QCOMPARE(::flock(maker.get(), LOCK_SH), 0);
            InstanceFolders::sweep(base.path());
            QVERIFY(exists(halfMade));
        }
        InstanceFolders::sweep(base.path());
        QVERIFY(!exists(halfMade));
        // Making a folder is not held up by what a sweep did.
        const std::optional<InstanceFolders::Held> made = InstanceFolders::make(base.path());
        QVERIFY(made);
        QCOMPARE(
            QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{QFileInfo(made->path).fileName()});
    }

    // This process's folder: one, kept and held (a sweep leaves it), made anew when it has
    // gone, and removed when it is let go of empty.
    void current()
    {
        QTemporaryDir base;
        const std::optional<QString> own = InstanceFolders::current(base.path());
        QVERIFY(own);
        QCOMPARE(QFileInfo(*own).path(), base.path());
        QCOMPARE(InstanceFolders::current(base.path()), own);
        QVERIFY(write(*own + QStringLiteral("/Quillmere-x/file")));
        InstanceFolders::sweep(base.path());
        QVERIFY(exists(*own + QStringLiteral("/Quillmere-x/file")));

        QVERIFY(LocalTree::remove(QFile::encodeName(*own)));
        const std::optional<QString> again = InstanceFolders::current(base.path());
        QVERIFY(again && *again != *own);
        QVERIFY(exists(*again));
        InstanceFolders::release(base.path());
        QVERIFY(!exists(*again));
        QCOMPARE(
            QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
    }

    // The application's temporary folder is this instance's, inside the shared one.
    void temporaryFolderIsThisInstances()
    {
        QTemporaryDir cache;
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        const RuntimeDir::Result shared = RuntimeDir::sharedTemporaryFolder();
        const RuntimeDir::Result own = RuntimeDir::temporaryFolder();
        qunsetenv("XDG_CACHE_HOME");
        QCOMPARE(shared.path, cache.filePath(QStringLiteral("Quillmere/tmp")));
        QCOMPARE(QFileInfo(own.path).path(), shared.path);
        QCOMPARE(InstanceFolders::current(shared.path), std::optional<QString>(own.path));
        InstanceFolders::release(shared.path);
    }
};

QTEST_GUILESS_MAIN(TestInstanceFolders)
#include "tst_instancefolders.moc"
