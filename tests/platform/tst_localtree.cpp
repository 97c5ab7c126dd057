#include "platform/LocalTree.h"

#include <QByteArrayList>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool exists(const QByteArray &path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0;
}

bool writeFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

} // namespace

// Removing a local tree by descriptor: everything in it goes, read-only folders too; a link is
// removed, never followed; and a path that the system would read as another one removes
// nothing.
class TestLocalTree : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QByteArray at(const QByteArray &relative) const
    {
        return QFile::encodeName(m_dir->path()) + '/' + relative;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // target/ holds read-only folders, a file and a link to a folder beside it; victim/
        // and outside/ are not to be touched.
        for (const char *folder : {"target", "target/a", "target/a/b", "outside", "victim"})
            QVERIFY(::mkdir(at(folder).constData(), 0755) == 0);
        for (const char *file :
             {"target/file", "target/a/b/file", "outside/canary", "victim/canary"})
            QVERIFY(writeFile(at(file)));
        QVERIFY(::symlink("../outside", at("target/link").constData()) == 0);
        QVERIFY(::symlink("outside", at("toplink").constData()) == 0);
        QVERIFY(::chmod(at("target/a/b").constData(), 0500) == 0);
        QVERIFY(::chmod(at("target/a").constData(), 0500) == 0);
    }

    void cleanup()
    {
        ::chmod(at("target/a").constData(), 0755);
        ::chmod(at("target/a/b").constData(), 0755);
        m_dir.reset();
    }

    void remove_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QByteArrayList>("gone");
        QTest::addColumn<QByteArrayList>("kept");
        const QByteArrayList untouched{"outside/canary", "victim/canary", "toplink"};
        QTest::newRow("a tree with read-only folders and a link")
            << QByteArray("target") << true << QByteArrayList{"target"} << untouched;
        QTest::newRow("with a slash at its end")
            << QByteArray("target//") << true << QByteArrayList{"target"} << untouched;
        QTest::newRow("a link to a folder")
            << QByteArray("toplink") << true << QByteArrayList{"toplink"}
            << QByteArrayList{"outside/canary"};
        // Every system call reads the path as "victim": its folder must stay.
        QTest::newRow("a NUL after a folder's name")
            << QByteArray("victim\0/x/.quillmere-0A1B2C3D", 29) << false << QByteArrayList{}
            << QByteArrayList{"victim/canary"};
        QTest::newRow("the folder above") << QByteArray("target/..") << false << QByteArrayList{}
                                          << QByteArrayList{"target/file", "victim/canary"};
        QTest::newRow("missing") << QByteArray("nothing") << true << QByteArrayList{}
                                 << QByteArrayList{"target/file"};
    }
    void remove()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, removed);
        QFETCH(QByteArrayList, gone);
        QFETCH(QByteArrayList, kept);
        QCOMPARE(LocalTree::remove(at(path)), removed);
        for (const QByteArray &item : gone)
            QVERIFY2(!exists(at(item)), item.constData());
        for (const QByteArray &item : kept)
            QVERIFY2(exists(at(item)), item.constData());
    }

    // A tree deeper than the bound is not walked to its end: its deepest part stays, and the
    // removal says so.
    void depthBound()
    {
        QVERIFY(::mkdir(at("deep").constData(), 0755) == 0);
        int fd = ::open(at("deep").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        for (int level = 0; level <= LocalTree::MaxDepth; ++level) {
            QVERIFY(::mkdirat(fd, "d", 0755) == 0);
            const int below = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = below;
            QVERIFY(fd >= 0);
        }
        QVERIFY(::mknodat(fd, "last", S_IFREG | 0644, 0) == 0);
        struct stat last {};
        const bool there = ::fstatat(fd, "last", &last, 0) == 0;
        ::close(fd);
        QVERIFY(there);

        QVERIFY(!LocalTree::remove(at("deep")));
        QVERIFY(exists(at("deep/d")));
        QVERIFY(exists(at("victim/canary")));
    }
};

QTEST_GUILESS_MAIN(TestLocalTree)
#include "tst_localtree.moc"
