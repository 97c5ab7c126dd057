/*
 * Builds real folders, files and links inside throwaway QTemporaryDir bases, calls RuntimeDir on
 * them, and checks the returned path, the error text and the modes left on disk. For table-driven
 * tests, QTest runs the slot once for each row of the matching _data function, and a "kind" string
 * picks what is set up before the call. resolve() is given its candidates and uid as arguments,
 * whereas sharedTemporaryFolder() takes its place from environment variables, which the tests set
 * just before the call and put back right after it. Rows that chown a folder to another user are
 * skipped without root or the test user.
 */
#include "platform/RuntimeDir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// lstat looks at the item itself, so a link is not followed to its target. The mask drops the file
// type and the sticky and set-id bits: a folder's 040700 becomes 0700, and 01777 reads as 0777. If
// lstat fails, the zeroed struct gives 0, which can't match the 0700 the tests expect.
uint modeOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

// chmod sets the mode exactly, where the mode given by mkdir is first cut down by the umask. That
// is why the tests make a folder first and set its mode in a second step.
bool setMode(const QString &path, uint mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}
} // namespace

class TestRuntimeDir : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // $XDG_RUNTIME_DIR is used only when it is a real folder of ours that no one else can
    // write; every other kind falls back to the private folder under the temporary folder.
    void checksXdgRuntimeDir_data()
    {
        // Either a keyword with its own branch in the test, or an octal mode to put on the folder.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("used");
        QTest::newRow("private") << QStringLiteral("private") << true;
        QTest::newRow("readable by others") << QStringLiteral("0755") << true;
        QTest::newRow("unset") << QStringLiteral("unset") << false;
        QTest::newRow("link to a private folder") << QStringLiteral("link") << false;
        QTest::newRow("writable by all") << QStringLiteral("0777") << false;
        QTest::newRow("writable by the group") << QStringLiteral("0770") << false;
        // The sticky bit only limits who may delete or rename entries; others can still create
        // them, so this mode is refused like 0777.
        QTest::newRow("shared like /tmp") << QStringLiteral("1777") << false;
        QTest::newRow("a file") << QStringLiteral("file") << false;
        QTest::newRow("missing") << QStringLiteral("missing") << false;
        QTest::newRow("another owner") << QStringLiteral("foreign") << false;
    }
    void checksXdgRuntimeDir()
    {
        QFETCH(QString, kind);
        QFETCH(bool, used);
        QTemporaryDir runtimeBase;
        QTemporaryDir tmpBase;
        const uint uid = ::getuid();
        // Made for every row, so that a refusal comes from what the row changes and not from a
        // folder that could not be made. Nothing exists at "runtime" until a branch puts it there,
        // and the "missing" row leaves it that way.
        const QString good = runtimeBase.filePath(QStringLiteral("good"));
        QVERIFY(QDir().mkdir(good));
        QVERIFY(setMode(good, 0700));
        QString runtime = runtimeBase.filePath(QStringLiteral("runtime"));

        if (kind == QLatin1String("private")) {
            runtime = good;
        } else if (kind == QLatin1String("unset")) {
            runtime.clear();
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(good, runtime));
        } else if (kind == QLatin1String("file")) {
            QFile file(runtime);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("foreign")) {
            // Only root may give a folder away, so this is checked before the test user is looked
            // up.
            if (::getuid() != 0)
                QSKIP("Giving a folder to another user needs root.");
            const struct passwd *other = ::getpwnam("quillmere-test");
            if (!other)
                QSKIP("The test user quillmere-test does not exist.");
            // The mode stays 0700, so the owner is the only thing that can get this folder
            // refused.
            runtime = good;
            QVERIFY(::chown(QFile::encodeName(good).constData(), other->pw_uid, other->pw_gid) ==
                    0);
        } else if (kind != QLatin1String("missing")) {
            runtime = good;
            // Read in base 8: "0770" gives the bits 0770, which is 504 in decimal. "1777" sets the
            // sticky bit as well.
            QVERIFY(setMode(good, kind.toUInt(nullptr, 8)));
        }

        const auto result = RuntimeDir::resolve(runtime, tmpBase.path(), uid);
        // For uid 1000 this is "quillmere-1000" under the given temporary folder.
        const QString fallback = tmpBase.filePath(QStringLiteral("quillmere-%1").arg(uid));
        QCOMPARE(result.path, used ? runtime : fallback);
        // Falling back counts as success: the error stays empty even when the XDG folder was
        // turned down.
        QVERIFY(result.error.isEmpty());
        QCOMPARE(QFileInfo::exists(fallback), !used); // made only when needed
    }

    void makesAPrivateFolder()
    {
        QTemporaryDir base;
        const uint uid = ::getuid();
        const QString expected = base.filePath(QStringLiteral("quillmere-%1").arg(uid));
        // With no runtime folder given, the fallback is the only candidate. This first call has to
        // create it; the second one below finds it already there.
        auto result = RuntimeDir::resolve({}, base.path(), uid);
        QCOMPARE(result.path, expected);
        QCOMPARE(modeOf(expected), 0700u);

        // Ours but opened up: made private again, not refused.
        QVERIFY(setMode(expected, 0777));
        result = RuntimeDir::resolve({}, base.path(), uid);
        QCOMPARE(result.path, expected);
        QCOMPARE(modeOf(expected), 0700u);
    }

    void refusesAFolderThatIsNotOurs_data()
    {
        QTest::addColumn<QString>("kind");
        // Only a part of the message is compared, so the wording around it may change freely.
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
        // Not const: the "foreign" row changes it, and resolve() must get the changed value.
        uint uid = ::getuid();
        const QString path = base.filePath(QStringLiteral("quillmere-%1").arg(uid));
        if (kind == QLatin1String("foreign")) {
            QVERIFY(QDir().mkdir(path));
            // Shifting the uid instead of the owner avoids the need for root. Run as uid 1000, the
            // folder is renamed to quillmere-1001 while 1000 still owns it, and resolve() is asked
            // on behalf of 1001.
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
        // A refusal gives an empty path along with the reason, so a caller can tell it from
        // success by the path alone.
        QVERIFY(result.path.isEmpty());
        QVERIFY2(result.error.contains(reason), qPrintable(result.error));
    }

    // The temporary folder for staging goes under $XDG_CACHE_HOME (an absolute one only), is
    // made private, and is refused when a link or another kind of item stands in its place.
    void temporaryFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("usable");
        QTest::newRow("missing") << "missing" << true;
        QTest::newRow("opened up") << "opened" << true;
        QTest::newRow("link") << "link" << false;
        QTest::newRow("file") << "file" << false;
    }

    void temporaryFolder()
    {
        QFETCH(QString, kind);
        QFETCH(bool, usable);
        QTemporaryDir cache;
        QTemporaryDir elsewhere;
        const QString path = cache.filePath(QStringLiteral("Quillmere/tmp"));
        // Only the parent is made here; whether "tmp" exists in it, and as what, is up to the row.
        QVERIFY(QDir().mkpath(cache.filePath(QStringLiteral("Quillmere"))));
        if (kind == QLatin1String("opened")) {
            QVERIFY(QDir().mkdir(path));
            QVERIFY(setMode(path, 0777));
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(elsewhere.path(), path));
        } else if (kind == QLatin1String("file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        const auto result = RuntimeDir::sharedTemporaryFolder();
        // Unset before the checks, because a failing QCOMPARE returns from the function at once
        // and would leave the variable set for the tests that follow.
        qunsetenv("XDG_CACHE_HOME");
        QCOMPARE(result.path.isEmpty(), !usable);
        if (usable) {
            QCOMPARE(result.path, path);
            QCOMPARE(modeOf(path), 0700u);
        } else {
            QVERIFY(!result.error.isEmpty());
            // The link's target is left as it was.
            QCOMPARE(modeOf(elsewhere.path()), 0700u);
        }
    }

    // The Quillmere folder that holds the temporary folder is held to the same rule: another
    // user's is refused, whatever its mode, and nothing is made in it; ours opened up is made
    // private again.
    void temporaryFolderParent_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // empty: usable
        QTest::newRow("missing") << "missing" << QString();
        QTest::newRow("ours, opened up") << "0777" << QString();
        // The word "foreign" asks for the change of owner, and the octal mode after it is applied
        // once the owner has changed.
        QTest::newRow("another user's, writable by all")
            << "foreign 0777" << QStringLiteral("belongs to another user");
        QTest::newRow("another user's, private")
            << "foreign 0700" << QStringLiteral("belongs to another user");
        QTest::newRow("link") << "link" << QStringLiteral("is not a folder");
    }
    void temporaryFolderParent()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir cache;
        QTemporaryDir elsewhere;
        const QString parent = cache.filePath(QStringLiteral("Quillmere"));
        if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(elsewhere.path(), parent));
        } else if (kind != QLatin1String("missing")) {
            QVERIFY(QDir().mkdir(parent));
            // Open to all for our own folder and the foreign one alike; the foreign rows set their
            // own mode further down.
            QVERIFY(setMode(parent, 0777));
        }
        if (kind.startsWith(QLatin1String("foreign"))) {
            if (::getuid() != 0)
                QSKIP("Giving a folder to another user needs root.");
            const struct passwd *other = ::getpwnam("quillmere-test");
            if (!other)
                QSKIP("The test user quillmere-test does not exist.");
            QCOMPARE(::chown(QFile::encodeName(parent).constData(), other->pw_uid, other->pw_gid),
                     0);
            // Skips the eight characters of "foreign " including the space, so "foreign 0700"
            // leaves "0700", read as octal.
            QVERIFY(setMode(parent, kind.mid(8).toUInt(nullptr, 8)));
        }
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        const auto result = RuntimeDir::sharedTemporaryFolder();
        qunsetenv("XDG_CACHE_HOME");
        if (reason.isEmpty()) {
            QCOMPARE(result.path, parent + QStringLiteral("/tmp"));
            // Both levels must end up private: whoever can write to the parent could swap the
            // folder inside it.
            QCOMPARE(modeOf(parent), 0700u);
            QCOMPARE(modeOf(result.path), 0700u);
            return;
        }
        QVERIFY(result.path.isEmpty());
        QVERIFY2(result.error.contains(reason), qPrintable(result.error));
        // The message must include the path of the parent, so that the user can see where the
        // trouble lies.
        QVERIFY2(result.error.contains(parent), qPrintable(result.error));
        // In the link row this path leads through the link into "elsewhere"; the next check looks
        // there directly.
        QVERIFY(!QFileInfo::exists(parent + QStringLiteral("/tmp")));
        QVERIFY(!QFileInfo::exists(elsewhere.filePath(QStringLiteral("tmp"))));
    }

    void temporaryFolderIgnoresARelativeCacheHome()
    {
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        // Points the default cache location into a throwaway folder, so the user's own cache is
        // not touched.
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CACHE_HOME", "relative/cache");
        const auto result = RuntimeDir::sharedTemporaryFolder();
        // Put back before the comparison, since a failure there would end the function with HOME
        // still pointing at a folder about to be removed.
        qputenv("HOME", oldHome);
        qunsetenv("XDG_CACHE_HOME");
        QCOMPARE(result.path, home.filePath(QStringLiteral(".cache/Quillmere/tmp")));
    }

    // Works on the machine's real /tmp, so the result also depends on what already stands under
    // that name. An empty string from privateFolderError() means that the folder passed.
    void shortFolderIsPrivateUnderTmp()
    {
        const auto result = RuntimeDir::shortFolder();
        QCOMPARE(result.path, QStringLiteral("/tmp/quillmere-%1").arg(::getuid()));
        QVERIFY(RuntimeDir::privateFolderError(result.path, ::getuid()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRuntimeDir)
#include "tst_runtimedir.moc"
