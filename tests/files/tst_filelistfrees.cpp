#include "TempSettings.h"
#include "files/FileListModel.h"
#include "files/LocalBrowser.h"
#include "remote/ReadingPool.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <memory>

// Counts the blocks freed on a thread while it counts: each row of a file list holds some, so
// the count says whether the rows a list let go of were freed on the main thread or handed to
// another. Every free() of the process comes here first, operator delete's too.
namespace {

thread_local bool t_counting = false;
std::atomic<qsizetype> g_freed{0};

// The blocks this thread frees from now until it ends.
class FreesHere {
public:
    FreesHere()
    {
        g_freed = 0;
        t_counting = true;
    }
    ~FreesHere() { t_counting = false; }
    qsizetype count() const { return g_freed.load(); }
};

} // namespace

// glibc's own free(), which this one stands in front of.
extern "C" void __libc_free(void *block);

extern "C" void free(void *block)
{
    if (t_counting && block)
        g_freed.fetch_add(1, std::memory_order_relaxed);
    __libc_free(block);
}

// A file list of a large local folder lets go of its rows off the main thread: when another
// folder is shown, when most of its rows are gone from a listing again or from another
// filter, and when the list itself goes. The main thread then frees far fewer blocks than the list
// had rows.
class TestFileListFrees : public QObject {
    Q_OBJECT
    static constexpr int Rows = 3000;
    // Lists of at least this many rows count as large here, so that the test stays small.
    static constexpr int Large = 100;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<LocalBrowser> m_browser;
    std::unique_ptr<FileListModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;

    QString large() const { return m_dir->filePath(QStringLiteral("large")); }

    bool shows(int rows) const
    {
        return QTest::qWaitFor(
            [&] {
                return !m_browser->loading() && m_model->rowCount() == rows &&
                       !m_model->isUpdating();
            },
            QuillmereTryMs);
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("large")));
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("empty")));
        for (int i = 0; i < Rows; ++i) {
            QFile file(large() + QStringLiteral("/f%1").arg(i, 5, 10, QLatin1Char('0')));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QFile kept(large() + QStringLiteral("/kept"));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        m_settings = std::make_unique<TempSettings>();
        m_browser = std::make_unique<LocalBrowser>(large(), m_settings->defaults());
        m_model = std::make_unique<FileListModel>(m_browser.get());
        m_model->setBackgroundRows(Large);
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        QVERIFY(shows(Rows + 1));
    }

    void cleanup()
    {
        m_tester.reset();
        m_model.reset();
        m_browser.reset();
        m_settings.reset();
        m_dir.reset();
        readingPool().waitForDone();
    }

    void rowsFreedOffTheMainThread_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("another folder") << "open";
        QTest::newRow("most rows gone") << "remove";
        QTest::newRow("another filter") << "filter";
        QTest::newRow("list gone") << "destroy";
    }
    void rowsFreedOffTheMainThread()
    {
        QFETCH(QString, change);
        if (change == QLatin1String("remove")) {
            for (int i = 0; i < Rows; ++i)
                QVERIFY(QFile::remove(large() +
                                      QStringLiteral("/f%1").arg(i, 5, 10, QLatin1Char('0'))));
        }
        // The tester keeps an index of every row a change concerns and frees them here: it
        // has checked the list up to now and leaves the count to the list.
        m_tester.reset();
        qsizetype frees = 0;
        {
            const FreesHere counting;
            if (change == QLatin1String("open")) {
                m_browser->setFolder(m_dir->filePath(QStringLiteral("empty")));
                QVERIFY(shows(0));
            } else if (change == QLatin1String("filter")) {
                m_model->setFilter(QStringLiteral("kept"));
                QVERIFY(shows(1));
                QCOMPARE(m_model->file(m_model->index(0, 0)).name, QStringLiteral("kept"));
            } else if (change == QLatin1String("remove")) {
                m_browser->reload();
                QVERIFY(shows(1));
                QCOMPARE(m_model->file(m_model->index(0, 0)).name, QStringLiteral("kept"));
            } else {
                m_model.reset();
            }
            // Everything let go of is gone before the count ends: the reading pool's work done
            // first, then what this thread deletes later (the watchers of finished work).
            readingPool().waitForDone();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            frees = counting.count();
        }
        QVERIFY2(frees < Rows / 3, qPrintable(QStringLiteral("%1 blocks freed on the main "
                                                             "thread for %2 rows")
                                                  .arg(frees)
                                                  .arg(Rows)));
    }
};

QTEST_GUILESS_MAIN(TestFileListFrees)
#include "tst_filelistfrees.moc"
