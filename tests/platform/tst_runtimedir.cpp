#include "platform/RuntimeDir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {
uint modeOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}
} // namespace

class TestRuntimeDir : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void prefersXdgRuntimeDir()
    {
        const auto result = RuntimeDir::resolve(QStringLiteral("/run/user/1000"),
                                                QStringLiteral("/nonexistent"), ::getuid());
        QCOMPARE(result.path, QStringLiteral("/run/user/1000"));
        QVERIFY(result.error.isEmpty());
    }

    void makesAPrivateFolder()
    {
        QTemporaryDir base;
        const uint uid = ::getuid();
        const QString expected = base.filePath(QStringLiteral("quillmere-%1").arg(uid));
        auto result = RuntimeDir::resolve({}, base.path(), uid);
        QCOMPARE(result.path, expected);
        QCOMPARE(modeOf(expected), 0700u);

        // Ours but opened up: made private again, not refused.
        ::chmod(QFile::encodeName(expected).constData(), 0755);
        result = RuntimeDir::resolve({}, base.path(), uid);
        QCOMPARE(result.path, expected);
        QCOMPARE(modeOf(expected), 0700u);
    }

    void refusesAFolderThatIsNotOurs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("another owner")
            << QStringLiteral("foreign") << QStringLiteral("belongs to another user");
        QTest::newRow("link") << QStringLiteral("link") << QStringLiteral("is not a folder");
        QTest::newRow("file") << QStringLiteral("file") << QStringLiteral("is not a folder");
    }
    void refusesAFolderThatIsNotOurs()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir base;
        uint uid = ::getuid();
        const QString path = base.filePath(QStringLiteral("quillmere-%1").arg(uid));
        if (kind == QLatin1String("foreign")) {
            QVERIFY(QDir().mkdir(path));
            uid = ::getuid() + 1; // the folder exists but belongs to someone else
            const QString foreign = base.filePath(QStringLiteral("quillmere-%1").arg(uid));
            QVERIFY(QFile::rename(path, foreign));
        } else if (kind == QLatin1String("link")) {
            QTemporaryDir target;
            QVERIFY(QFile::link(target.path(), path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const auto result = RuntimeDir::resolve({}, base.path(), uid);
        QVERIFY(result.path.isEmpty());
        QVERIFY2(result.error.contains(reason), qPrintable(result.error));
    }
};

QTEST_GUILESS_MAIN(TestRuntimeDir)
#include "tst_runtimedir.moc"
