/*
 * Each test drives a LocalBrowser over a temporary folder, waits for the returned task with
 * awaitTask, then compares two views: the disk, read with lstat, and the browser's own problem,
 * highlighted ids and listed rows. Qt Test calls init() and cleanup() around every test and every
 * data row, so no case sees the leftovers of another. Renames, the trash and permissions take rows
 * the browser has already listed, looked up by ids relative to the shown folder, so changes made
 * behind its back need a reload first. Copies and moves take absolute paths instead, and the
 * search is a static call that needs no browser.
 */
#include "AwaitTask.h"
#include "BusyPool.h"
#include "TempSettings.h"
#include "Unprivileged.h"
#include "files/LocalBrowser.h"
#include "platform/Cancellation.h"
#include "remote/LocalPaths.h"
#include "remote/ReadingPool.h"
#include "remote/RemoteText.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// The local list's file operations in a temporary folder: new items, renames, the trash,
// permissions and owners (as root), copies and moves, and the search below a folder. Nothing
// is ever replaced, and links are never followed.
class TestLocalBrowserChanges : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared between the folder and the browser: members are destroyed in reverse order, so even
    // without cleanup() the browser would go before the settings and the folder it was built from.
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<LocalBrowser> m_browser;

    // An empty name gives the temporary folder itself, which copy() relies on for rows whose
    // destination is empty.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // The name as the system calls want it. Names that are not UTF-8 can't be written as a plain
    // QString, so those tests append the raw bytes to an encoded path themselves.
    QByteArray bytes(const QString &name) const { return QFile::encodeName(path(name)); }

    // Creates the file or empties an existing one; a failed open or a short write gives false,
    // which callers check with QVERIFY.
    static bool write(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }
    // A file that can't be opened reads as "(none)", so a missing file never compares equal to an
    // empty one.
    static QByteArray content(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

    // lstat describes a link itself and not its target. When the item is missing the struct stays
    // zeroed, so the mode is 0 and isLink() says false.
    struct stat status(const QString &name) const
    {
        struct stat info {};
        info.st_mode = 0;
        ::lstat(bytes(name).constData(), &info);
        return info;
    }
    // The mask drops the file type but keeps set-user-ID, set-group-ID and sticky along with the
    // nine permission bits: a regular file's 0104755 becomes 04755.
    int modeOf(const QString &name) const { return int(status(name).st_mode & 07777); }
    // A broken link counts as existing, because lstat doesn't look at where it leads. Testing for
    // "nowhere" therefore shows whether something was written through the link "broken".
    bool exists(const QString &name) const
    {
        struct stat info {};
        return ::lstat(bytes(name).constData(), &info) == 0;
    }
    bool isLink(const QString &name) const { return S_ISLNK(status(name).st_mode); }

    // An id the browser doesn't know gives a default RemoteFile. Items inside a folder are found
    // only once that folder has been expanded and listed, which is why naming() toggles docs
    // first.
    RemoteFile row(const QString &id) const
    {
        const QList<RemoteFile> found = m_browser->items({id});
        return found.isEmpty() ? RemoteFile() : found.first();
    }

    // A set, so that comparisons don't depend on the order in which the browser lists its rows.
    QSet<QString> ids(const QList<RemoteFile> &rows) const
    {
        QSet<QString> found;
        for (const RemoteFile &file : rows)
            found.insert(file.id());
        return found;
    }

    // Absolute names pass through unchanged, as move() mixes names in the temporary folder with
    // paths on another volume.
    QStringList paths(const QStringList &names) const
    {
        QStringList found;
        for (const QString &name : names)
            found.append(name.startsWith(QLatin1Char('/')) ? name : path(name));
        return found;
    }

private Q_SLOTS:
    // Builds the starting state of every test: two files, two nested folders and three links. It
    // returns only when the browser has listed the top level, so tests can call row() at once.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_settings = std::make_unique<TempSettings>();
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("docs/deeper")));
        QVERIFY(write(path(QStringLiteral("notes.txt")), "hello"));
        QVERIFY(write(path(QStringLiteral("docs/inner.md")), "# x\n"));
        // Link targets are stored as relative text and resolved from the folder the link lies in.
        // Nothing named "nowhere" is created, which leaves "broken" dangling.
        QVERIFY(QFile::link(QStringLiteral("docs"), path(QStringLiteral("todocs"))));
        QVERIFY(QFile::link(QStringLiteral("notes.txt"), path(QStringLiteral("tonotes"))));
        QVERIFY(QFile::link(QStringLiteral("nowhere"), path(QStringLiteral("broken"))));
        m_browser = std::make_unique<LocalBrowser>(m_dir->path(), m_settings->defaults());
        QTRY_COMPARE(m_browser->files().size(), 5);
    }

    void cleanup()
    {
        // The browser ends first, while its settings and folder still exist. The folder object is
        // reset last because its path is needed for the removal below.
        m_browser.reset();
        m_settings.reset();
        // Names that are not UTF-8 are beyond Qt's removal.
        LocalPaths::removeAll(m_dir->path());
        m_dir.reset();
    }

    // New folders and files, and renames: the name is trimmed, the new row highlighted once
    // listed; a refused name or a taken one leaves everything as it was.
    void naming_data()
    {
        // "row" is the id to rename and stays empty for new items. "made" is the id expected
        // afterwards, empty where the action must be refused, and "problem" is the whole message,
        // empty on success.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("problem");
        const QString refused = QStringLiteral("A name can't be empty or have a slash in it.");
        QTest::newRow("new folder") << "folder"
                                    << ""
                                    << " \tnew "
                                    << "new"
                                    << "";
        QTest::newRow("new file") << "file"
                                  << ""
                                  << "empty.txt"
                                  << "empty.txt"
                                  << "";
        QTest::newRow("rename") << "rename"
                                << "notes.txt"
                                << "n.txt"
                                << "n.txt"
                                << "";
        QTest::newRow("rename inside an expanded folder") << "rename"
                                                          << "docs/inner.md"
                                                          << "outer.md"
                                                          << "docs/outer.md"
                                                          << "";
        // The folder is open when it is renamed, so its old id must also leave the browser's set
        // of opened folders; naming() checks that at its end.
        QTest::newRow("rename an expanded folder") << "rename"
                                                   << "docs"
                                                   << "papers"
                                                   << "papers"
                                                   << "";
        // Trimming comes before the check, so three spaces count as an empty name.
        QTest::newRow("spaces") << "file"
                                << ""
                                << "   "
                                << "" << refused;
        QTest::newRow("a slash") << "folder"
                                 << ""
                                 << "a/b"
                                 << "" << refused;
        // ".." would name the parent folder, so it is refused with the same message as a slash.
        QTest::newRow("dots") << "rename"
                              << "notes.txt"
                              << ".."
                              << "" << refused;
        // System calls end a name at the first NUL, so "a", NUL, "b" would otherwise create an
        // item called "a". The character is joined on separately because a plain C string would
        // end there too.
        QTest::newRow("a NUL") << "file"
                               << "" << QStringLiteral("a") + QChar(0) + "b"
                               << "" << refused;
        const QString lineBreak = QStringLiteral("A name can't have a line break in it.");
        QTest::newRow("a line feed") << "folder"
                                     << ""
                                     << "a\nb"
                                     << "" << lineBreak;
        QTest::newRow("a carriage return") << "file"
                                           << ""
                                           << "a\rb"
                                           << "" << lineBreak;
        QTest::newRow("a line break in a rename") << "rename"
                                                  << "notes.txt"
                                                  << "n\n.txt"
                                                  << "" << lineBreak;
        // Both rules are broken here and the line break's message is expected, so that check has
        // to come before the one for slashes.
        QTest::newRow("a line break and a slash") << "folder"
                                                  << ""
                                                  << "a/\nb"
                                                  << "" << lineBreak;
        const QString taken = QStringLiteral("There's already an item named “%1” in this folder.");
        QTest::newRow("new file over a file") << "file"
                                              << ""
                                              << "notes.txt"
                                              << "" << taken.arg("notes.txt");
        // Creating a file through a dangling link would make its target, "nowhere". The name
        // counts as taken although nothing can be opened under it.
        QTest::newRow("new file over a broken link") << "file"
                                                     << ""
                                                     << "broken"
                                                     << "" << taken.arg("broken");
        QTest::newRow("new folder over a link") << "folder"
                                                << ""
                                                << "todocs"
                                                << "" << taken.arg("todocs");
        // Here a link is renamed onto the very file it leads to. A plain rename() would silently
        // replace that file, so the taken name has to be noticed.
        QTest::newRow("rename onto a file") << "rename"
                                            << "tonotes"
                                            << "notes.txt"
                                            << "" << taken.arg("notes.txt");
        QTest::newRow("rename onto a broken link") << "rename"
                                                   << "notes.txt"
                                                   << "broken"
                                                   << "" << taken.arg("broken");
    }
    // Runs one action from the table and checks the message, the untouched neighbours and, on
    // success, the new item both on disk and in the list.
    void naming()
    {
        QFETCH(QString, action);
        QFETCH(QString, row);
        QFETCH(QString, name);
        QFETCH(QString, made);
        QFETCH(QString, problem);
        // docs is expanded and its children awaited for every row, because the cases on
        // docs/inner.md and on an expanded folder need them listed.
        m_browser->toggle(this->row(QStringLiteral("docs")));
        QTRY_VERIFY(m_browser->children().contains(QStringLiteral("docs")));
        // For new items the id is empty and this is a default row, which goes unused. The local
        // QString "row" hides the method, hence this->.
        const RemoteFile file = this->row(row);
        if (action == QLatin1String("folder"))
            awaitTask(m_browser->makeFolder(name));
        else if (action == QLatin1String("file"))
            awaitTask(m_browser->makeFile(name));
        else
            awaitTask(m_browser->rename(file, name));

        // No problem at all and an empty expected text are treated as equal, so one column serves
        // both success and refusal.
        QCOMPARE(m_browser->problem().value_or(QString()), problem);
        // Nothing was replaced or written through a link.
        QCOMPARE(content(path(QStringLiteral("notes.txt"))),
                 QByteArray(made == QLatin1String("n.txt") ? "(none)" : "hello"));
        QVERIFY(!exists(QStringLiteral("nowhere")));
        QVERIFY(isLink(QStringLiteral("broken")));
        // A refused name must not highlight anything either; there is no new item to check, so the
        // row ends here.
        if (made.isEmpty()) {
            QVERIFY(m_browser->highlighted().isEmpty());
            return;
        }
        // Compared without retrying: the new item has to be listed and highlighted by the time the
        // task ends.
        QCOMPARE(m_browser->highlighted(), QStringList{made});
        QVERIFY(exists(made));
        QVERIFY(ids(m_browser->items({made})).contains(made));
        if (action == QLatin1String("folder"))
            QVERIFY(S_ISDIR(status(made).st_mode));
        if (action == QLatin1String("file"))
            QCOMPARE(status(made).st_size, off_t(0));
        if (action == QLatin1String("rename")) {
            QVERIFY(!exists(row));
            // An id left among the opened folders would refer to a folder that no longer exists
            // under that name.
            QVERIFY(!m_browser->opened().contains(row));
        }
    }

    // A name that is not UTF-8 is renamed by its own bytes, never a look-alike.
    void namesThatAreNotUtf8()
    {
        // The lone byte 0xe9 is not valid UTF-8, so the name is appended after encoding and the
        // file is made with open() rather than QFile.
        const int fd = ::open(QFile::encodeName(m_dir->path()).append("/caf\xe9").constData(),
                              O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        // U+FFFD is the usual replacement for an undecodable byte. If the browser went by the
        // displayed text alone, the rename could hit this file instead.
        QVERIFY(write(path(QStringLiteral("caf\uFFFD")), "look-alike"));
        // The decoded form is what the browser uses as the row's id, so the test can look the file
        // up by it.
        const QString name = RemoteText::decode("caf\xe9");
        // The files were made directly on disk; the reload and the wait make sure row() finds the
        // one to be renamed.
        m_browser->reload();
        QTRY_VERIFY(ids(m_browser->files()).contains(name));

        awaitTask(m_browser->rename(row(name), QStringLiteral("cafe")));
        QCOMPARE(m_browser->highlighted(), QStringList{"cafe"});
        QVERIFY(exists(QStringLiteral("cafe")));
        QCOMPARE(content(path(QStringLiteral("caf\uFFFD"))), QByteArray("look-alike"));
        QVERIFY(!ids(m_browser->files()).contains(name));
    }

    // Into the trash of a data folder of the test's own, in order, a name that is not UTF-8 by
    // its own bytes (a look-alike stays); the first item that can't go stops the rest.
    void trash()
    {
        // Both variables are saved before being changed. The guard puts them back on every way
        // out, including the early return of a failed QVERIFY, and a null value tells an unset
        // XDG_DATA_HOME from an empty one.
        const QByteArray home = qgetenv("HOME");
        const QByteArray data = qgetenv("XDG_DATA_HOME");
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", home);
            if (data.isNull())
                qunsetenv("XDG_DATA_HOME");
            else
                qputenv("XDG_DATA_HOME", data);
        });
        // A home on the same volume, so that its trash takes the items.
        qputenv("HOME", QFile::encodeName(m_dir->path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral(".data"))));
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral(".data")));
        // A dangling link with an invalid byte in its name checks two things at once: the raw name
        // survives, and a link is moved without its target being needed.
        QCOMPARE(::symlink("x", QFile::encodeName(m_dir->path()).append("/bad\xff").constData()),
                 0);
        QVERIFY(write(path(QStringLiteral("bad\uFFFD")), "look-alike"));
        QVERIFY(write(path(QStringLiteral("gone")), "gone"));
        m_browser->reload();
        // Nine rows: the five from init() plus .data, the two "bad" names and gone. The hidden
        // .data is counted as well, since files() holds it.
        QTRY_COMPARE(m_browser->files().size(), 9);
        // The row is fetched while the file still exists and the file is deleted afterwards, so
        // the browser is handed an item that is certain to fail.
        const RemoteFile gone = row(QStringLiteral("gone"));
        QVERIFY(QFile::remove(path(QStringLiteral("gone"))));

        // The order matters: the first three items go, gone fails, and docs after it must still be
        // in place.
        awaitTask(m_browser->trash({row(QStringLiteral("notes.txt")), row(QStringLiteral("todocs")),
                                    row(RemoteText::decode("bad\xff")), gone,
                                    row(QStringLiteral("docs"))}));
        QCOMPARE(m_browser->problem(),
                 std::optional<QString>(QStringLiteral(
                     "“gone” can't be moved to the trash: No such file or directory")));
        // The trash keeps the item under files and its description under info, with .trashinfo
        // added to the name. Both have to be there for the item to be restorable.
        QVERIFY(exists(QStringLiteral(".data/Trash/files/notes.txt")));
        QVERIFY(exists(QStringLiteral(".data/Trash/info/notes.txt.trashinfo")));
        // Still a link in the trash: the link itself was moved, while docs, to which it led,
        // stayed.
        QVERIFY(isLink(QStringLiteral(".data/Trash/files/todocs")));
        struct stat info {};
        QCOMPARE(::lstat((QFile::encodeName(path(QStringLiteral(".data/Trash/files"))) + "/bad\xff")
                             .constData(),
                         &info),
                 0);
        QVERIFY(S_ISLNK(info.st_mode));
        QVERIFY(exists(QStringLiteral("docs")));
        // Of the nine rows, three went to the trash and gone vanished, which leaves five. The list
        // must already show this when the task ends.
        QCOMPARE(ids(m_browser->files()),
                 (QSet<QString>{".data", "docs", "tonotes", "broken", "bad\uFFFD"}));
    }

    // 644 on a folder and everything inside: folders 755, files 644, links inside untouched
    // and never followed.
    void modeInside()
    {
        // outside and notes.txt get mode 0600 and are reachable from docs only through links. If
        // one were followed, its file would turn up as 0644 below.
        QVERIFY(write(path(QStringLiteral("outside")), "o"));
        QVERIFY(::chmod(bytes(QStringLiteral("outside")).constData(), 0600) == 0);
        QVERIFY(QFile::link(QStringLiteral("../outside"), path(QStringLiteral("docs/ln"))));
        QVERIFY(QFile::link(QStringLiteral("../../notes.txt"),
                            path(QStringLiteral("docs/deeper/ln2"))));
        QVERIFY(write(path(QStringLiteral("docs/deeper/f")), "f"));
        QVERIFY(::chmod(bytes(QStringLiteral("notes.txt")).constData(), 0600) == 0);
        // deeper starts as 0700 so that the 0755 expected later can't simply be the mode it
        // already had.
        QVERIFY(::chmod(bytes(QStringLiteral("docs/deeper")).constData(), 0700) == 0);

        // An absent owner or group means leave it alone; the last argument extends the change to
        // everything inside the folder.
        awaitTask(m_browser->setPermissions({row(QStringLiteral("docs"))}, 0644, std::nullopt,
                                            std::nullopt, true));
        QCOMPARE(m_browser->problem(), std::nullopt);
        // A folder needs its execute bits to be entered, so 0644 becomes 0755 on folders, while
        // the files inside get exactly 0644.
        QCOMPARE(modeOf(QStringLiteral("docs")), 0755);
        QCOMPARE(modeOf(QStringLiteral("docs/deeper")), 0755);
        QCOMPARE(modeOf(QStringLiteral("docs/inner.md")), 0644);
        QCOMPARE(modeOf(QStringLiteral("docs/deeper/f")), 0644);
        QCOMPARE(modeOf(QStringLiteral("outside")), 0600);
        QCOMPARE(modeOf(QStringLiteral("notes.txt")), 0600);
        QVERIFY(isLink(QStringLiteral("docs/ln")));
    }

    // A link row is changed itself: its owner and group (links have no mode here); what it
    // leads to, and what lies below it, stay as they were.
    void linkRows_data()
    {
        // "target" is the item the link leads to, empty for the broken link, where there is no
        // mode to compare.
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("target");
        QTest::newRow("to a folder") << "todocs"
                                     << "docs";
        QTest::newRow("to a file") << "tonotes"
                                   << "notes.txt";
        QTest::newRow("broken") << "broken"
                                << "";
    }
    // The call asks for a mode, an owner, a group and everything inside, so following the link in
    // any of these ways would show up on docs, inner.md or notes.txt.
    void linkRows()
    {
        QFETCH(QString, link);
        QFETCH(QString, target);
        // The owner is given as a number and the group as a name, so the computer must have a
        // group nogroup numbered 65534.
        awaitTask(m_browser->setPermissions({row(link)}, 0600, QStringLiteral("65534"),
                                            QStringLiteral("nogroup"), true));
        QCOMPARE(m_browser->problem(), std::nullopt);
        QCOMPARE(status(link).st_uid, uid_t(65534));
        QCOMPARE(status(link).st_gid, gid_t(65534));
        // The test runs as root, so items made by init() belong to user 0 and group 0, and
        // anything else means the change leaked through the link.
        for (const QString &item : {QStringLiteral("docs"), QStringLiteral("docs/inner.md"),
                                    QStringLiteral("notes.txt")}) {
            QCOMPARE(status(item).st_uid, uid_t(0));
            QCOMPARE(status(item).st_gid, gid_t(0));
        }
        // 0600 was asked for on the link's row; finding it on the target would mean that the link
        // had been followed.
        if (!target.isEmpty())
            QVERIFY(modeOf(target) != 0600);
        QVERIFY(!exists(QStringLiteral("nowhere")));
    }

    // An owner or group of digits is that number, any other text a name of this computer;
    // a number chown would misread, or an unknown name, is refused and nothing changes.
    void owners_data()
    {
        // "uid" and "gid" are the numbers expected afterwards. The file starts as 0 and 0, so a
        // zero stands for unchanged, and an absent owner or group is one that isn't asked for.
        QTest::addColumn<std::optional<QString>>("owner");
        QTest::addColumn<std::optional<QString>>("group");
        QTest::addColumn<qint64>("uid");
        QTest::addColumn<qint64>("gid");
        QTest::addColumn<QString>("problem");
        const std::optional<QString> none;
        const auto text = [](const char *t) {
            return std::optional<QString>(QString::fromUtf8(t));
        };
        QTest::newRow("numbers") << text("65534") << text("+123") << qint64(65534) << qint64(123)
                                 << "";
        QTest::newRow("names") << text("nobody") << text("nogroup") << qint64(65534)
                               << qint64(65534) << "";
        QTest::newRow("owner only") << text("1234") << none << qint64(1234) << qint64(0) << "";
        // 4294967294 is two below 2 to the power of 32. The next number up is -1 as a 32-bit
        // value, which chown takes as "don't change".
        QTest::newRow("the largest number")
            << text("4294967294") << none << qint64(4294967294) << qint64(0) << "";
        QTest::newRow("leading zeros") << text("007") << none << qint64(7) << qint64(0) << "";
        const QString user =
            QStringLiteral("“%1” can't be a user number: it must be between 0 and 4294967294.");
        const QString group =
            QStringLiteral("“%1” can't be a group number: it must be between 0 and 4294967294.");
        // Converted to an unsigned 32-bit number, -1 would be 4294967295 and chown would quietly
        // do nothing, so it must be refused as out of range.
        QTest::newRow("minus one")
            << text("-1") << none << qint64(0) << qint64(0) << user.arg("-1");
        QTest::newRow("unchanged's number")
            << none << text("4294967295") << qint64(0) << qint64(0) << group.arg("4294967295");
        // Twenty nines don't fit even in 64 bits. The text must still be treated as a number out
        // of range and not be looked up as a user name.
        QTest::newRow("too long") << text("99999999999999999999") << none << qint64(0) << qint64(0)
                                  << user.arg("99999999999999999999");
        QTest::newRow("unknown user") << text("no-such-user-q") << none << qint64(0) << qint64(0)
                                      << "There's no user named “no-such-user-q” on this computer.";
        // The owner, 1, is fine and only the group is unknown, yet the expected uid is 0: both
        // have to be resolved before either is applied.
        QTest::newRow("unknown group")
            << text("1") << text("no-such-group-q") << qint64(0) << qint64(0)
            << "There's no group named “no-such-group-q” on this computer.";
    }
    // Successful and refused rows share the same checks, since a refused change must leave owner,
    // group and mode as they were.
    void owners()
    {
        QFETCH(std::optional<QString>, owner);
        QFETCH(std::optional<QString>, group);
        QFETCH(qint64, uid);
        QFETCH(qint64, gid);
        QFETCH(QString, problem);
        // The file already has the mode that is asked for. A refused row therefore passes only if
        // the mode is left alone, and a successful one only if set-user-ID survives the change of
        // owner.
        QVERIFY(::chmod(bytes(QStringLiteral("notes.txt")).constData(), 04755) == 0);
        awaitTask(m_browser->setPermissions({row(QStringLiteral("notes.txt"))}, 04755, owner, group,
                                            false));
        QCOMPARE(m_browser->problem().value_or(QString()), problem);
        QCOMPARE(qint64(status(QStringLiteral("notes.txt")).st_uid), uid);
        QCOMPARE(qint64(status(QStringLiteral("notes.txt")).st_gid), gid);
        // The mode is set after the owner, whose change clears set-user-ID.
        QCOMPARE(modeOf(QStringLiteral("notes.txt")), 04755);
        // The row is refreshed a little later than the disk, so this retries. The "s" in place of
        // the owner's "x" shows set-user-ID together with execute.
        QTRY_COMPARE(row(QStringLiteral("notes.txt")).mode, QStringLiteral("-rwsr-xr-x"));
    }

    // Copies take a free name, keep links as links, never go into themselves; the copies in
    // the shown folder are highlighted.
    void copy_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QString>("into");
        // Ids in the order the copies are made, relative to the shown folder. "from" runs parallel
        // to it and gives the source at the same index.
        QTest::addColumn<QStringList>("made");
        // The source of each copy made.
        QTest::addColumn<QStringList>("from");
        // The same file twice in one call: the first copy takes "notes copy.txt", so the second
        // must see it and go on to "notes copy 2.txt". The addition goes before the extension.
        QTest::newRow("a file into its own folder")
            << QStringList{"notes.txt", "notes.txt"} << ""
            << QStringList{"notes copy.txt", "notes copy 2.txt"}
            << QStringList{"notes.txt", "notes.txt"};
        QTest::newRow("a folder") << QStringList{"docs"} << "" << QStringList{"docs copy"}
                                  << QStringList{"docs"};
        // Nothing is made and no problem is reported: the folder is simply skipped.
        QTest::newRow("a folder into itself")
            << QStringList{"docs"} << "docs" << QStringList() << QStringList();
        // The skipped folder doesn't stop the rest, so notes.txt is still copied.
        QTest::newRow("a folder into its own inside")
            << QStringList{"docs", "notes.txt"} << "docs/deeper"
            << QStringList{"docs/deeper/notes.txt"} << QStringList{"notes.txt"};
        QTest::newRow("links") << QStringList{"tonotes", "broken", "todocs"} << "docs"
                               << QStringList{"docs/tonotes", "docs/broken", "docs/todocs"}
                               << QStringList{"tonotes", "broken", "todocs"};
    }
    // Checks each copy against its source: links by their target, files and folders by mode, time
    // and content.
    void copy()
    {
        QFETCH(QStringList, sources);
        QFETCH(QString, into);
        QFETCH(QStringList, made);
        QFETCH(QStringList, from);
        // A link inside a copied folder that leads back up: followed, it would never end.
        QVERIFY(QFile::link(QStringLiteral(".."), path(QStringLiteral("docs/deeper/up"))));
        // 0640 differs from the 0644 a new file commonly gets, so a copy that didn't carry the
        // mode over would be noticed.
        QVERIFY(::chmod(bytes(QStringLiteral("notes.txt")).constData(), 0640) == 0);
        awaitTask(m_browser->copy(paths(sources), path(into)));
        QCOMPARE(m_browser->problem(), std::nullopt);
        QCOMPARE(m_browser->highlighted(), made);
        for (qsizetype i = 0; i < made.size(); ++i) {
            const QString &copy = made.at(i);
            const QString &source = from.at(i);
            QCOMPARE(isLink(copy), isLink(source));
            if (isLink(copy)) {
                // symLinkTarget() gives an absolute path worked out from the link's own folder.
                // The link "notes.txt" copied into docs therefore reads as docs/notes.txt there,
                // and only the last part can be compared.
                QCOMPARE(QFile(path(copy)).symLinkTarget().section(QLatin1Char('/'), -1),
                         QFile(path(source)).symLinkTarget().section(QLatin1Char('/'), -1));
                continue;
            }
            QCOMPARE(modeOf(copy), modeOf(source));
            // Whole seconds are compared. Adding entries to a folder changes its time, so a
            // folder's time has to be set after its contents are copied.
            QCOMPARE(status(copy).st_mtim.tv_sec, status(source).st_mtim.tv_sec);
            if (S_ISDIR(status(copy).st_mode)) {
                // The link back up must arrive as a link; followed, it would lead to docs again
                // from within docs.
                QVERIFY(isLink(copy + QStringLiteral("/deeper/up")));
                QCOMPARE(content(path(copy + QStringLiteral("/inner.md"))), QByteArray("# x\n"));
            } else {
                QCOMPARE(content(path(copy)), QByteArray("hello"));
            }
        }
        // These names would exist if docs had been copied into itself or into deeper.
        QVERIFY(!exists(QStringLiteral("docs/docs")));
        QVERIFY(!exists(QStringLiteral("docs/deeper/docs")));
        QVERIFY(!exists(QStringLiteral("nowhere")));
    }

    // A copy that fails on the way removes what it made, and says which item failed.
    void aFailedCopyLeavesNothing()
    {
        // A file without any permission bits, two levels down, makes the copy fail after docs and
        // deeper have been started, so there is something to remove.
        QVERIFY(write(path(QStringLiteral("docs/deeper/secret")), "s"));
        QVERIFY(::chmod(bytes(QStringLiteral("docs/deeper/secret")).constData(), 0) == 0);
        // The destination is open to everyone, so that the copy fails on reading the secret and
        // not on writing here.
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("open")));
        QVERIFY(::chmod(bytes(QStringLiteral("open")).constData(), 0777) == 0);
        // QTemporaryDir makes its folder accessible to the owner alone; others must be able to
        // enter it for the copy to get as far as the secret.
        QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755) == 0);
        {
            // Root could read the file in spite of its mode, so the copy runs as another user. The
            // inner block limits this to the copy, ahead of the checks and cleanup().
            const Unprivileged nobody;
            QVERIFY(::geteuid() != 0);
            awaitTask(
                m_browser->copy({path(QStringLiteral("docs"))}, path(QStringLiteral("open"))));
        }
        // The message names the item that failed, secret, and not docs, which was the one asked
        // for.
        QCOMPARE(m_browser->problem(),
                 std::optional<QString>(QStringLiteral("Can't copy “secret”: Permission denied")));
        // System and Hidden are included so that a leftover broken link or dot file would show up
        // too.
        QCOMPARE(
            QDir(path(QStringLiteral("open")))
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
        QVERIFY(m_browser->highlighted().isEmpty());
    }

    // Moves within a volume, a copy to another one; an item already there, or a taken name,
    // stays where it is.
    void move_data()
    {
        // "gone" lists names that must no longer exist. "arrived" lists those that must, including
        // sources expected to stay put. "@shm" stands for a temporary folder on another volume.
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QString>("into");
        QTest::addColumn<QStringList>("gone");
        QTest::addColumn<QStringList>("arrived");
        QTest::addColumn<QString>("problem");
        // Unlike a copy into the same folder, this makes no second name and reports nothing.
        QTest::newRow("into its own folder")
            << QStringList{"notes.txt"} << "" << QStringList() << QStringList{"notes.txt"} << "";
        QTest::newRow("a file and a link")
            << QStringList{"notes.txt", "broken"} << "docs" << QStringList{"notes.txt", "broken"}
            << QStringList{"docs/notes.txt", "docs/broken"} << "";
        // move() puts another inner.md into deeper beforehand. The clash is reported and its
        // source stays, but tonotes is still moved, whereas the trash stops at its first failure.
        QTest::newRow("a taken name, then the rest")
            << QStringList{"docs/inner.md", "tonotes"} << "docs/deeper" << QStringList{"tonotes"}
            << QStringList{"docs/deeper/tonotes", "docs/inner.md"}
            << "There's already an item named “inner.md” in “deeper”.";
        QTest::newRow("a folder into its own inside")
            << QStringList{"docs"} << "docs/deeper" << QStringList() << QStringList{"docs"} << "";
        // Across volumes the items are copied, so "gone" is empty and the sources are listed among
        // the arrived names.
        QTest::newRow("to another volume")
            << QStringList{"notes.txt", "docs", "tonotes"} << "@shm" << QStringList()
            << QStringList{"@shm/notes.txt", "@shm/docs/inner.md", "@shm/tonotes", "notes.txt",
                           "docs/inner.md"}
            << "";
    }
    // Every row runs with the same taken name and a second volume in place, and must leave the
    // file holding the taken name as it was.
    void move()
    {
        QFETCH(QStringList, sources);
        QFETCH(QString, into);
        QFETCH(QStringList, gone);
        QFETCH(QStringList, arrived);
        QFETCH(QString, problem);
        QTemporaryDir shm(QStringLiteral("/dev/shm/quillmere-XXXXXX"));
        QVERIFY(shm.isValid());
        struct stat volume {};
        QCOMPARE(::stat("/dev/shm", &volume), 0);
        // The last row only means something if /dev/shm really is another volume, so the device
        // numbers are compared before anything is moved.
        QVERIFY(volume.st_dev != status(QStringLiteral("docs")).st_dev);
        QVERIFY(write(path(QStringLiteral("docs/deeper/inner.md")), "taken"));
        // The name is taken by value because replace() changes it in place; names without "@shm"
        // come back unchanged.
        const auto place = [&](QString name) {
            return name.replace(QStringLiteral("@shm"), shm.path());
        };

        // An empty destination is the shown folder. Otherwise paths() makes a plain name absolute
        // and lets the already absolute path on the other volume through.
        awaitTask(m_browser->move(
            paths(sources), place(into).isEmpty() ? m_dir->path() : paths({place(into)}).first()));
        QCOMPARE(m_browser->problem().value_or(QString()), problem);
        for (const QString &name : std::as_const(gone))
            QVERIFY2(!exists(name), qPrintable(name));
        // lstat accepts a link whose target isn't there, as with docs/broken, which is still
        // dangling after the move.
        for (const QString &name : std::as_const(arrived)) {
            struct stat info {};
            QVERIFY2(::lstat(QFile::encodeName(paths({place(name)}).first()).constData(), &info) ==
                         0,
                     qPrintable(name));
        }
        QCOMPARE(content(path(QStringLiteral("docs/deeper/inner.md"))), QByteArray("taken"));
        // The link's relative text was kept, so the copy now leads to the notes.txt next to it on
        // the other volume and not back to the original.
        if (arrived.contains(QStringLiteral("@shm/tonotes")))
            QCOMPARE(QFile(place(QStringLiteral("@shm/tonotes"))).symLinkTarget(),
                     shm.filePath(QStringLiteral("notes.txt")));
        if (arrived.contains(QStringLiteral("docs/broken")))
            QVERIFY(isLink(QStringLiteral("docs/broken")));
    }

    // The names below a folder that hold a text, ignoring case and diacritics; hidden names
    // and name-filtered folders are left out, links are not followed.
    void search_data()
    {
        // "hidden" holds name patterns to leave out, and "found" the expected ids, relative to the
        // folder searched.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("showHidden");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("found");
        // The case is ignored for Xylo.md, and CAFÉ.txt matches by the x in its extension.
        // x-hidden is missing although its own name has no dot, because it lies in the hidden
        // folder .hid.
        QTest::newRow("x") << "x" << false << QStringList()
                           << QStringList{"a/b/x.txt", "a/Xylo.md", "build/x-built", "CAFÉ.txt"};
        QTest::newRow("hidden too")
            << "x" << true << QStringList()
            << QStringList{"a/b/x.txt", "a/Xylo.md", "build/x-built", "CAFÉ.txt", ".hid/x-hidden"};
        // A filtered folder takes its contents with it: build/x-built disappears although only
        // "build" matches the pattern.
        QTest::newRow("a filtered folder") << "x" << false << QStringList{"build"}
                                           << QStringList{"a/b/x.txt", "a/Xylo.md", "CAFÉ.txt"};
        QTest::newRow("filtered files")
            << "x" << false << QStringList{"*.md", "*.txt"} << QStringList{"build/x-built"};
        QTest::newRow("case and diacritics")
            << "cafe" << false << QStringList() << QStringList{"CAFÉ.txt"};
        // Folders are found as well as files. Only an item's own name is compared and not its
        // path, so a/b is found but a/b/x.txt isn't.
        QTest::newRow("a folder") << "B" << false << QStringList()
                                  << QStringList{"a/b", "build", "build/x-built"};
    }
    // Builds a small tree of its own outside the shown folder and reaches it through a link placed
    // there.
    void search()
    {
        QFETCH(QString, text);
        QFETCH(bool, showHidden);
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, found);
        QTemporaryDir tree;
        QVERIFY(QDir(tree.path()).mkpath(QStringLiteral("a/b")));
        QVERIFY(QDir(tree.path()).mkpath(QStringLiteral(".hid")));
        QVERIFY(QDir(tree.path()).mkpath(QStringLiteral("build")));
        for (const char *name : {"a/b/x.txt", "a/Xylo.md", "build/x-built", ".hid/x-hidden"})
            QVERIFY(write(tree.filePath(QString::fromLatin1(name)), ""));
        QVERIFY(write(tree.filePath(QStringLiteral("CAFÉ.txt")), ""));
        // If this link were followed, the contents of a would be found a second time below lnk.
        QVERIFY(QFile::link(QStringLiteral("a"), tree.filePath(QStringLiteral("lnk"))));
        // Searched through a link to the folder: the folder's own path counts.
        QVERIFY(QFile::link(tree.path(), path(QStringLiteral("totree"))));

        const QList<RemoteFile> rows = awaitTask(
            LocalBrowser::search(text, path(QStringLiteral("totree")), showHidden, hidden));
        QStringList ids;
        for (const RemoteFile &row : rows)
            ids.append(row.id());
        // Both lists are sorted, as the order of the rows is not part of what is checked.
        std::sort(ids.begin(), ids.end());
        std::sort(found.begin(), found.end());
        QCOMPARE(ids, found);
        for (const RemoteFile &row : rows) {
            // The parent is given relative to the searched folder too, without the file's own
            // name.
            if (row.name == QLatin1String("x.txt"))
                QCOMPARE(row.parent, QStringLiteral("a/b"));
        }
    }

    // At most SearchLimit rows; a cancelled search ends with Cancelled.
    void searchLimitAndCancellation()
    {
        QTemporaryDir tree;
        // All the names from m0 upwards match, a hundred more than the limit, so the result has to
        // be cut off at exactly SearchLimit rows.
        for (int i = 0; i < LocalBrowser::SearchLimit + 100; ++i)
            QVERIFY(write(tree.filePath(QStringLiteral("m%1").arg(i)), ""));
        QCOMPARE(
            awaitTask(LocalBrowser::search(QStringLiteral("M"), tree.path(), false, {})).size(),
            LocalBrowser::SearchLimit);

        // Every thread of the pool busy: the walk can't have ended when the search is
        // cancelled, and the search ends without waiting for it.
        const BusyPool busy(localFilesPool());
        Cancellation cancellation;
        // The task is started but not yet awaited, so cancel() comes while the search is pending.
        // It holds a pointer to the cancellation, which is declared first and therefore outlives
        // it.
        QCoro::Task<QList<RemoteFile>> searching =
            LocalBrowser::search(QStringLiteral("m"), tree.path(), false, {}, &cancellation);
        cancellation.cancel();
        QVERIFY_THROWS_EXCEPTION(Cancelled, awaitTask(std::move(searching)));
        // This cancellation has already happened before the search starts, which must end the same
        // way. The pool is still busy, so no walk could have finished first.
        QVERIFY_THROWS_EXCEPTION(Cancelled,
                                 awaitTask(LocalBrowser::search(QStringLiteral("m"), tree.path(),
                                                                false, {}, &cancellation)));
    }
};

// Runs the tests with a core application: there is an event loop for the tasks and listings to
// use, and no display is needed.
QTEST_GUILESS_MAIN(TestLocalBrowserChanges)
#include "tst_localbrowserchanges.moc"
