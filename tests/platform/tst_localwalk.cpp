#include "LocalFileBytes.h"
#include "platform/Descriptor.h"
#include "platform/LocalTree.h"
#include "platform/LocalWalk.h"

#include <QByteArrayList>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes down what the walk does: each item by its path below the walked folder, each failure
// and each folder left; enters every item the test names.
class Recorder : public LocalWalk::Visitor {
public:
    QByteArrayList entering;
    QByteArray stopAt;
    QByteArrayList seen;
    QList<int> errors;

    LocalWalk::Next item(int, const char *name) override
    {
        const QByteArray path = m_paths.back() + name;
        seen.append(path);
        if (path == stopAt)
            return LocalWalk::Next::Stop;
        if (!entering.contains(path))
            return LocalWalk::Next::Pass;
        m_paths.push_back(path + '/');
        return LocalWalk::Next::Enter;
    }

    bool failed(int error) override
    {
        errors.append(error);
        return true;
    }

    void left() override
    {
        seen.append("left " + m_paths.back());
        m_paths.pop_back();
    }

private:
    QByteArrayList m_paths{QByteArray()};
};

} // namespace

// The walk of a local tree by descriptor: every item but "." and "..", each entered folder's
// items before the next item, never through a link, stopped when asked, and as deep as the
// visitor goes.
class TestLocalWalk : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QByteArray at(const QByteArray &relative) const
    {
        return QFile::encodeName(m_dir->path()) + '/' + relative;
    }

    bool walked(Recorder &recorder, const std::atomic_bool *stop = nullptr) const
    {
        const Descriptor top(::open(at("top").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        return top.get() >= 0 && LocalWalk::walk(top.get(), recorder, stop);
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // top/ holds a folder with a file, a file, and a link to a folder outside it.
        for (const char *folder : {"top", "top/a", "outside"})
            QVERIFY(::mkdir(at(folder).constData(), 0755) == 0);
        for (const char *file : {"top/a/inner", "top/file", "outside/canary"})
            QVERIFY(LocalFileBytes::write(QFile::decodeName(at(file)), {}));
        QVERIFY(::symlink("../outside", at("top/link").constData()) == 0);
    }

    void entersOnlyWhatTheVisitorAsks_data()
    {
        QTest::addColumn<QByteArrayList>("entering");
        QTest::addColumn<QByteArrayList>("seen");
        QTest::newRow("nothing entered") << QByteArrayList() << QByteArrayList{"a", "file", "link"};
        QTest::newRow("the folder")
            << QByteArrayList{"a"} << QByteArrayList{"a", "a/inner", "left a/", "file", "link"};
    }

    void entersOnlyWhatTheVisitorAsks()
    {
        QFETCH(QByteArrayList, entering);
        QFETCH(QByteArrayList, seen);
        Recorder recorder;
        recorder.entering = entering;
        QVERIFY(walked(recorder));
        QVERIFY(recorder.errors.isEmpty());
        // The file system decides the order of a folder's names: compared sorted.
        QByteArrayList sorted = recorder.seen;
        std::sort(sorted.begin(), sorted.end());
        std::sort(seen.begin(), seen.end());
        QCOMPARE(sorted, seen);
        // An entered folder's items come right after it, and it is left before the next item.
        if (entering.contains("a"))
            QCOMPARE(recorder.seen.mid(recorder.seen.indexOf("a"), 3),
                     (QByteArrayList{"a", "a/inner", "left a/"}));
    }

    void neverEntersThroughALink()
    {
        Recorder recorder;
        recorder.entering = {"link", "file"};
        QVERIFY(walked(recorder));
        QVERIFY(!recorder.seen.contains("link/canary"));
        // Both are failures to open a folder, and each is left again.
        QCOMPARE(recorder.errors.size(), 2);
        QVERIFY(recorder.seen.contains("left link/"));
        QVERIFY(recorder.seen.contains("left file/"));
    }

    void stops()
    {
        Recorder asked;
        asked.entering = {"a"};
        asked.stopAt = "a/inner";
        QVERIFY(!walked(asked));
        // Stopped inside the folder: nothing after it is visited, and it is still left.
        QCOMPARE(asked.seen.last(), QByteArray("left a/"));
        QVERIFY(!asked.seen.contains("file") ||
                asked.seen.indexOf("file") < asked.seen.indexOf("a"));

        Recorder flagged;
        const std::atomic_bool stop = true;
        QVERIFY(!walked(flagged, &stop));
        QVERIFY(flagged.seen.isEmpty());
    }

    // Deeper than a removal goes: the walk itself has no bound.
    void walksAsDeepAsTheVisitorGoes()
    {
        QByteArray path = "top/a";
        QByteArrayList entering{"a"};
        for (int level = 0; level <= LocalTree::MaxDepth + 10; ++level) {
            path += "/d";
            QVERIFY(::mkdir(at(path).constData(), 0755) == 0);
            entering.append(path.mid(4));
        }
        QVERIFY(LocalFileBytes::write(QFile::decodeName(at(path + "/deepest")), {}));
        Recorder recorder;
        recorder.entering = entering;
        QVERIFY(walked(recorder));
        QVERIFY(recorder.seen.contains(path.mid(4) + "/deepest"));
        QVERIFY(recorder.errors.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLocalWalk)
#include "tst_localwalk.moc"
