#include "MemoryVolume.h"
#include "RawNames.h"
#include "Unprivileged.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool exists(const QByteArray &path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0;
}

bool writeFile(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && written;
}

QByteArray readFile(const QByteArray &path)
{
    QByteArray content;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "(none)";
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        content.append(buffer, got);
    ::close(fd);
    return content;
}

QByteArray canonical(const QByteArray &folder)
{
    char *resolved = ::realpath(folder.constData(), nullptr);
    const QByteArray path(resolved ? resolved : "");
    std::free(resolved);
    return path;
}

// The fields of an info file, by their keys; the group line under "group".
QHash<QByteArray, QByteArray> infoFields(const QByteArray &content)
{
    QHash<QByteArray, QByteArray> fields;
    const QList<QByteArray> lines = content.split('\n');
    fields.insert("group", lines.value(0));
    for (const QByteArray &line : lines.mid(1)) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            fields.insert(line.left(equals), line.mid(equals + 1));
    }
    return fields;
}

} // namespace

// Moving to the trash in a data folder of the test's own: what lands in files/ and info/, by
// the freedesktop layout, for names a long way from "notes.txt", and refusals that leave the
// item where it was.
class TestTrash : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QByteArray m_oldData;
    bool m_hadData = false;

    QByteArray root() const { return QFile::encodeName(m_dir.path()); }
    QByteArray trash() const { return root() + "/data/Trash"; }
    QByteArray place() const { return root() + "/place"; }

    // Checks the one item in the trash: its info file, and that it came from original.
    void checkTrashed(const QByteArray &original, const QByteArray &trashed)
    {
        QVERIFY(rawNames(trash() + "/files").contains(trashed));
        const QByteArray infoName = trashed + ".trashinfo";
        QVERIFY2(infoName.size() <= NAME_MAX, infoName.constData());
        const QByteArray content = readFile(trash() + "/info/" + infoName);
        const QHash<QByteArray, QByteArray> fields = infoFields(content);
        QCOMPARE(fields.value("group"), QByteArray("[Trash Info]"));
        const QByteArray noted = fields.value("Path");
        // Percent-encoded: nothing but plain characters in the file, and back to the bytes.
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-Za-z0-9/%._~-]+$"))
                     .match(QString::fromLatin1(noted))
                     .hasMatch(),
                 noted.constData());
        QCOMPARE(QByteArray::fromPercentEncoding(noted), original);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"))
                     .match(QString::fromLatin1(fields.value("DeletionDate")))
                     .hasMatch(),
                 fields.value("DeletionDate").constData());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_hadData = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        m_oldData = qgetenv("XDG_DATA_HOME");
        // The home trash of this test: made by the first move.
        qputenv("XDG_DATA_HOME", root() + "/data");
        QCOMPARE(Trash::homeTrash(), trash());
    }
    void cleanupTestCase()
    {
        std::error_code error;
        std::filesystem::remove_all((root() + "/data").toStdString(), error);
        if (m_hadData)
            qputenv("XDG_DATA_HOME", m_oldData);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    void init()
    {
        // By bytes: some names here are not UTF-8.
        std::error_code error;
        std::filesystem::remove_all(trash().toStdString(), error);
        std::filesystem::remove_all(place().toStdString(), error);
        QCOMPARE(::mkdir(place().constData(), 0755), 0);
    }

    void moves_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("plain file") << QByteArray("notes.txt") << QStringLiteral("file");
        QTest::newRow("folder") << QByteArray("docs") << QStringLiteral("folder");
        QTest::newRow("link") << QByteArray("to notes") << QStringLiteral("link");
        QTest::newRow("255 bytes") << QByteArray(251, 'x').append(".txt") << QStringLiteral("file");
        QTest::newRow("255 bytes, no ending") << QByteArray(255, '*') << QStringLiteral("file");
        QTest::newRow("255 bytes of two-byte characters")
            << QByteArray("\xc3\xa9").repeated(127).append('x') << QStringLiteral("file");
        QTest::newRow("%, spaces, a line break, not UTF-8")
            << QByteArray("50% off\nnow \xff\xfe caf\xe9.txt") << QStringLiteral("file");
    }
    // The item leaves its folder for files/, and its info file notes where it was.
    void moves()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, kind);
        const QByteArray item = place() + '/' + name;
        if (kind == QLatin1String("folder")) {
            QCOMPARE(::mkdir(item.constData(), 0755), 0);
            QVERIFY(writeFile(item + "/inside", "inside"));
        } else if (kind == QLatin1String("link")) {
            QCOMPARE(::symlink("nowhere", item.constData()), 0);
        } else {
            QVERIFY(writeFile(item, "content"));
        }

        QCOMPARE(Trash().move(item), std::nullopt);

        QVERIFY(!exists(item));
        const QList<QByteArray> trashed = rawNames(trash() + "/files");
        QCOMPARE(trashed.size(), 1);
        QCOMPARE(rawNames(trash() + "/info"), QList<QByteArray>{trashed[0] + ".trashinfo"});
        checkTrashed(canonical(place()) + '/' + name, trashed[0]);
        if (name.size() + qsizetype(strlen(".trashinfo")) <= NAME_MAX)
            QCOMPARE(trashed[0], name);
        else if (name.endsWith(".txt"))
            QVERIFY(trashed[0].endsWith(".txt"));
        // A shortened name that was UTF-8 stays UTF-8.
        if (QString::fromUtf8(name).toUtf8() == name)
            QCOMPARE(QString::fromUtf8(trashed[0]).toUtf8(), trashed[0]);
        const QByteArray moved = trash() + "/files/" + trashed[0];
        if (kind == QLatin1String("folder"))
            QCOMPARE(readFile(moved + "/inside"), QByteArray("inside"));
        else if (kind == QLatin1String("link"))
            QVERIFY(QFileInfo(QFile::decodeName(moved)).isSymLink());
        else
            QCOMPARE(readFile(moved), QByteArray("content"));
    }

    void sameName_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("short") << QByteArray("notes.txt");
        QTest::newRow("255 bytes") << QByteArray(251, 'x').append(".txt");
    }
    // Items of one name, more than there are numbered names, each get a name of their own,
    // and each info file names the item's own folder.
    void sameName()
    {
        QFETCH(QByteArray, name);
        constexpr int Count = 12;
        for (int i = 0; i < Count; ++i) {
            const QByteArray folder = place() + '/' + QByteArray::number(i);
            QCOMPARE(::mkdir(folder.constData(), 0755), 0);
            QVERIFY(writeFile(folder + '/' + name, QByteArray::number(i)));
            QCOMPARE(Trash().move(folder + '/' + name), std::nullopt);
        }
        const QList<QByteArray> trashed = rawNames(trash() + "/files");
        QCOMPARE(trashed.size(), Count);
        QCOMPARE(rawNames(trash() + "/info").size(), Count);
        QSet<QByteArray> origins;
        for (const QByteArray &each : trashed) {
            const QByteArray content = readFile(trash() + "/files/" + each);
            checkTrashed(canonical(place()) + '/' + content + '/' + name, each);
            origins.insert(content);
        }
        QCOMPARE(origins.size(), Count);
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("readOnly");
        QTest::newRow("info folder not writable") << QByteArray("info");
        QTest::newRow("files folder not writable") << QByteArray("files");
    }
    // A trash that can't take the item says why, and leaves the item where it was and nothing
    // of the try in the trash. As root, permissions count only for another user.
    void refusals()
    {
        QFETCH(QByteArray, readOnly);
        const QByteArray item = place() + "/notes.txt";
        QVERIFY(writeFile(item, "content"));
        ::mkdir((root() + "/data").constData(), 0777);
        QCOMPARE(::mkdir(trash().constData(), 0777), 0);
        for (const QByteArray &folder : {QByteArray("files"), QByteArray("info")})
            QCOMPARE(
                ::mkdir((trash() + '/' + folder).constData(), folder == readOnly ? 0555 : 0777), 0);
        // Modes as made, whatever the umask; the trash is the user's own (nobody's), so that
        // the mode is what refuses.
        for (const QByteArray &folder :
             {trash() + "/files", trash() + "/info", trash(), root() + "/data", place()})
            QCOMPARE(::chmod(folder.constData(), folder.endsWith(readOnly) ? 0555 : 0777), 0);
        for (const QByteArray &folder : {trash() + "/files", trash() + "/info", trash()})
            QCOMPARE(::chown(folder.constData(), Unprivileged::Nobody, Unprivileged::Nobody), 0);
        QCOMPARE(::chmod(root().constData(), 0755), 0);
        const auto restore = qScopeGuard([this] {
            ::chmod((trash() + "/files").constData(), 0755);
            ::chmod((trash() + "/info").constData(), 0755);
        });

        std::optional<QString> refused;
        {
            const Unprivileged nobody;
            refused = Trash().move(item);
        }
        QVERIFY(refused);
        QVERIFY2(refused->contains(QStringLiteral("Permission denied")), qPrintable(*refused));
        QCOMPARE(readFile(item), QByteArray("content"));
        QCOMPARE(rawNames(trash() + "/files"), QList<QByteArray>());
        QCOMPARE(rawNames(trash() + "/info"), QList<QByteArray>());
    }

    // An item on another volume goes to that volume's trash at its top folder: the shared
    // .Trash/<uid> when .Trash is a sticky real folder of root's, else .Trash-<uid>; Path= is
    // relative to the top folder. A trash folder, or its files/, that is a link or another
    // user's is refused, and nothing lands through it. The volume is a memory file system
    // mounted in a mount namespace of this process's own.
    void volumeTrash_data()
    {
        QTest::addColumn<QString>("shared");
        QTest::addColumn<QByteArray>("expected"); // empty: refused
        QTest::addColumn<QString>("reason");
        const QByteArray uid = QByteArray::number(::geteuid());
        QTest::newRow("no .Trash") << QString() << ".Trash-" + uid << QString();
        QTest::newRow("sticky .Trash") << QStringLiteral("sticky") << ".Trash/" + uid << QString();
        QTest::newRow(".Trash not sticky")
            << QStringLiteral("open") << ".Trash-" + uid << QString();
        QTest::newRow(".Trash sticky, another user's")
            << QStringLiteral("foreign sticky") << ".Trash-" + uid << QString();
        QTest::newRow(".Trash a link to a sticky folder")
            << QStringLiteral("link") << ".Trash-" + uid << QString();
        QTest::newRow(".Trash/<uid> a link")
            << QStringLiteral("shared own link") << ".Trash-" + uid << QString();
        QTest::newRow(".Trash-<uid> a link")
            << QStringLiteral("own link") << QByteArray() << QStringLiteral("Not a directory");
        QTest::newRow(".Trash-<uid> another user's")
            << QStringLiteral("foreign own") << QByteArray() << QStringLiteral("Permission denied");
        QTest::newRow("files/ a link")
            << QStringLiteral("files link") << QByteArray() << QStringLiteral("Not a directory");
        QTest::newRow("info/ a link")
            << QStringLiteral("info link") << QByteArray() << QStringLiteral("Not a directory");
        QTest::newRow("a volume that takes no trash") << QStringLiteral("read-only") << QByteArray()
                                                      << QStringLiteral("Read-only file system");
    }
    void volumeTrash()
    {
        QFETCH(QString, shared);
        QFETCH(QByteArray, expected);
        QFETCH(QString, reason);
        const QByteArray volume = root() + "/volume";
        if (!mountedVolume(volume))
            QSKIP("No mount namespace of our own here.");
        const auto unmount = qScopeGuard([&volume] { ::umount2(volume.constData(), MNT_DETACH); });
        const QByteArray uid = QByteArray::number(::geteuid());
        const struct passwd *other = ::getpwnam("quillmere-test");
        if (shared.startsWith(QLatin1String("foreign")) && (!other || ::geteuid() != 0))
            QSKIP("Needs root and the test user quillmere-test.");
        // The top folder anyone may write, not sticky: every other user could put a link there.
        QCOMPARE(::chmod(volume.constData(), 0777), 0);
        QCOMPARE(::mkdir((volume + "/sub").constData(), 0777), 0);
        const QByteArray item = volume + "/sub/notes 100%.txt";
        QVERIFY(writeFile(item, "content"));
        // Where a link leads: nothing may land there.
        const QByteArray elsewhere = volume + "/elsewhere";
        QCOMPARE(::mkdir(elsewhere.constData(), 0700), 0);
        const QByteArray own = volume + "/.Trash-" + uid;
        if (shared == QLatin1String("sticky") || shared == QLatin1String("open") ||
            shared == QLatin1String("foreign sticky") ||
            shared == QLatin1String("shared own link")) {
            QCOMPARE(::mkdir((volume + "/.Trash").constData(), 0777), 0);
            QCOMPARE(::chmod((volume + "/.Trash").constData(),
                             shared == QLatin1String("open") ? 0777 : 01777),
                     0);
            if (shared == QLatin1String("foreign sticky"))
                QCOMPARE(::chown((volume + "/.Trash").constData(), other->pw_uid, other->pw_gid),
                         0);
            if (shared == QLatin1String("shared own link"))
                QCOMPARE(::symlink("../elsewhere", (volume + "/.Trash/" + uid).constData()), 0);
        } else if (shared == QLatin1String("link")) {
            QCOMPARE(::chmod(elsewhere.constData(), 01777), 0);
            QCOMPARE(::symlink("elsewhere", (volume + "/.Trash").constData()), 0);
        } else if (shared == QLatin1String("own link")) {
            QCOMPARE(::symlink("elsewhere", own.constData()), 0);
        } else if (shared == QLatin1String("foreign own")) {
            QCOMPARE(::mkdir(own.constData(), 0777), 0);
            QCOMPARE(::chown(own.constData(), other->pw_uid, other->pw_gid), 0);
            QCOMPARE(::chmod(own.constData(), 0777), 0);
        } else if (shared == QLatin1String("files link") || shared == QLatin1String("info link")) {
            QCOMPARE(::mkdir(own.constData(), 0700), 0);
            const QByteArray linked = shared == QLatin1String("files link") ? "files" : "info";
            const QByteArray real = shared == QLatin1String("files link") ? "info" : "files";
            QCOMPARE(::mkdir((own + '/' + real).constData(), 0700), 0);
            QCOMPARE(::symlink("../elsewhere", (own + '/' + linked).constData()), 0);
        } else if (shared == QLatin1String("read-only")) {
            QCOMPARE(::mount(nullptr, volume.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr),
                     0);
        }

        const std::optional<QString> refused = Trash().move(item);
        QCOMPARE(rawNames(elsewhere), QList<QByteArray>());
        if (expected.isEmpty()) {
            QVERIFY(refused);
            QVERIFY2(refused->contains(reason), qPrintable(*refused));
            QCOMPARE(readFile(item), QByteArray("content"));
            QVERIFY(!exists(trash()) || rawNames(trash() + "/files").isEmpty());
            return;
        }
        QCOMPARE(refused, std::nullopt);
        QVERIFY(!exists(item));
        const QByteArray volumeTrash = volume + '/' + expected;
        QCOMPARE(rawNames(volumeTrash + "/files"), QList<QByteArray>{"notes 100%.txt"});
        QCOMPARE(readFile(volumeTrash + "/files/notes 100%.txt"), QByteArray("content"));
        const QHash<QByteArray, QByteArray> fields =
            infoFields(readFile(volumeTrash + "/info/notes 100%.txt.trashinfo"));
        QCOMPARE(fields.value("Path"), QByteArray("sub/notes%20100%25.txt"));
        QVERIFY(!exists(trash()) || rawNames(trash() + "/files").isEmpty());
    }

    // A volume's top folder stays where it is mounted: refused before any trash is made for
    // it, on the volume or on the one that holds it.
    void volumeTopFolder()
    {
        const QByteArray volume = root() + "/top";
        if (!mountedVolume(volume))
            QSKIP("No mount namespace of our own here.");
        const auto unmount = qScopeGuard([&volume] { ::umount2(volume.constData(), MNT_DETACH); });
        QVERIFY(writeFile(volume + "/inside", "inside"));
        const std::optional<QString> refused = Trash().move(volume);
        QVERIFY(refused);
        QCOMPARE(*refused, QStringLiteral("a volume's top folder can't go there"));
        QCOMPARE(readFile(volume + "/inside"), QByteArray("inside"));
        QCOMPARE(rawNames(volume), QList<QByteArray>{"inside"});
        for (const QByteArray &name : rawNames(root()))
            QVERIFY2(!name.startsWith(".Trash"), name.constData());
        QVERIFY(!exists(trash()) || rawNames(trash() + "/files").isEmpty());
    }

    // What is not there, or has no name of its own, is refused.
    void nothingToMove()
    {
        QVERIFY(Trash().move(place() + "/missing"));
        QVERIFY(Trash().move(QByteArray("relative")));
        QVERIFY(Trash().move(place() + "/.."));
        QVERIFY(exists(place()));
    }
};

QTEST_GUILESS_MAIN(TestTrash)
#include "tst_trash.moc"
