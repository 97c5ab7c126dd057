#include "QueueOf.h"
#include "RemoteChangesFixture.h"
#include "TestShards.h"
#include "TransfersOf.h"
#include "kit/AppLanguage.h"
#include "platform/Paths.h"
#include "remote/SFTPConnection.h"
#include "remote/SFTPText.h"
#include "remote/ServerSession.h"
#include "transfers/ClashQuestion.h"
#include "transfers/ExistingFile.h"
#include "transfers/TransferList.h"
#include "transfers/TransferQueue.h"
#include "transfers/TransferSettings.h"
#include "transfers/TransferSlots.h"
#include "window/WindowServices.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <algorithm>
#include <unistd.h>

using Answer = ClashQuestion::Answer;
Q_DECLARE_METATYPE(ExistingFile)
Q_DECLARE_METATYPE(ClashQuestion::Answer)

// Uploads on a real sshd through real sftp: what the server holds afterwards and the exact
// batch lines. Uploads stopped midway are held there by the transfer gate and stopped once
// sftp's meter has shown them; the tests wait on the list and the browser, never on the clock.
class TestUploads : public QObject, protected RemoteChangesFixture {
    Q_OBJECT
public:
    // Its browsers' uploads and downloads go through their transfer queues, which ask the test
    // about names already taken.
    TestUploads()
        : RemoteChangesFixture(BrowserServices().withTransfers(WindowServices::transfers(
              [this](const ClashQuestion &question, std::function<void(Answer)> answered) {
                  m_asked.append(question);
                  answered(m_answer);
              })))
    {
    }

private:
    QTemporaryDir m_local;
    QTemporaryDir m_state;
    std::unique_ptr<FileBrowser> m_browser;
    // The questions asked, and how the test answers them.
    QList<ClashQuestion> m_asked;
    Answer m_answer = Answer::Cancel;

    Defaults &settings() { return m_settings->defaults(); }
    TransferQueue &queue() { return queueOf(*m_browser); }
    const TransferList &list() { return queue().transfers(); }

    QString local(const QString &relative) const { return m_local.filePath(relative); }

    void makeLocal(const QString &relative, const QByteArray &content,
                   const std::optional<QDateTime> &modified = std::nullopt)
    {
        const QString path = local(relative);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
        // Written out first: the write would give the file the time of now.
        QVERIFY(file.flush());
        if (modified)
            QVERIFY(file.setFileTime(*modified, QFileDevice::FileModificationTime));
    }

    static QByteArray randomBytes(qsizetype size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                              size / sizeof(quint32));
        return bytes;
    }

    // A server file of the test's folder, made by the test user.
    void makeRemote(const QString &relative, const QByteArray &content)
    {
        const QString path = Shell::quoted(relative);
        remote(QStringLiteral("mkdir -p -- \"$(dirname -- %1)\" && : > %1").arg(path));
        QFile file(m_work + QLatin1Char('/') + relative);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(content), content.size());
    }

    QString hashOf(const QString &relative) const
    {
        return QString::fromLatin1(
            remote(QStringLiteral("sha256sum -- ") + Shell::quoted(relative)).left(64));
    }
    QString localHash(const QString &relative) const
    {
        QFile file(local(relative));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(
            QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
    }

    // Waits until the list holds count entries and none is queued or running; all done.
    void settle(qsizetype count)
    {
        QTRY_COMPARE_WITH_TIMEOUT(list().count(), count, QuillmereTryMs);
        for (qsizetype row = 0; row < count; ++row) {
            QTRY_VERIFY_WITH_TIMEOUT(!list().at(row).isPending(), QuillmereTryMs);
            QVERIFY2(list().at(row).isDone(), qPrintable(list().at(row).error.value_or(QString())));
        }
    }

    // The lines as a pattern: {w} is the test's folder, {l} the local one; {t} is the tag of
    // a hidden name beside a file, the same tag each time.
    QString pattern(const QStringList &lines) const
    {
        QString joined = QRegularExpression::escape(lines.join(QLatin1Char('\n')));
        joined.replace(QStringLiteral("\\{w\\}"), QRegularExpression::escape(m_work));
        joined.replace(QStringLiteral("\\{l\\}"), QRegularExpression::escape(m_local.path()));
        const QString tag = QStringLiteral("\\{t\\}");
        const qsizetype first = joined.indexOf(tag);
        if (first >= 0) {
            joined.replace(first, tag.size(), QStringLiteral("(?<t>[0-9A-F]{6})"));
            joined.replace(tag, QStringLiteral("\\k<t>"));
        }
        return joined;
    }
    bool matches(const QStringList &batch, const QStringList &lines) const
    {
        const QRegularExpression whole(QLatin1Char('^') + pattern(lines) + QLatin1Char('$'));
        return whole.match(batch.join(QLatin1Char('\n'))).hasMatch();
    }
    // The batch holds the lines one after the other.
    bool holds(const QStringList &batch, const QStringList &lines) const
    {
        const QRegularExpression part(QStringLiteral("(^|\\n)") + pattern(lines) +
                                      QStringLiteral("($|\\n)"));
        return part.match(batch.join(QLatin1Char('\n'))).hasMatch();
    }
    static QString shown(const QList<QStringList> &batches)
    {
        QStringList text;
        for (const QStringList &batch : batches)
            text.append(batch.join(QLatin1Char('\n')));
        return text.join(QStringLiteral("\n--\n"));
    }

    // The hidden names that a replace leaves beside its targets in a server folder.
    QStringList leftovers(const QString &folder = QStringLiteral(".")) const
    {
        return names(folder).filter(QStringLiteral(".quillmere-"));
    }

    void uploadAll(const QStringList &relatives, const std::optional<QString> &into = std::nullopt)
    {
        QStringList paths;
        for (const QString &relative : relatives)
            paths.append(local(relative));
        transfersOf(*m_browser).upload(paths, into);
    }

    // The size of the server file that a shell pattern names in the test's folder; -1 when
    // there is none.
    qint64 sizeOf(const QString &pattern) const
    {
        const QByteArray size =
            remote(QStringLiteral("for f in %1; do [ -f \"$f\" ] && stat -c %s -- \"$f\"; done")
                       .arg(pattern))
                .trimmed();
        return size.isEmpty() ? -1 : size.toLongLong();
    }

    // Stops a running upload, held by the gate, once sftp's meter has shown it and part of the
    // file, named by a shell pattern, has reached the server.
    void stopMidFile(const QUuid &id, const QString &partial)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!list().find(id)->isPending() || m_sshd.gate().held() == 1,
                                 QuillmereTryMs);
        QTRY_VERIFY_WITH_TIMEOUT(!list().find(id)->isPending() ||
                                     list().find(id)->progress != SFTP::Progress(),
                                 QuillmereTryMs);
        QTRY_VERIFY_WITH_TIMEOUT(!list().find(id)->isPending() || sizeOf(partial) > 0,
                                 QuillmereTryMs);
        QVERIFY2(list().find(id)->isRunning(),
                 qPrintable(list().find(id)->error.value_or(QStringLiteral("ended"))));
        queue().stop(id);
        QVERIFY(list().find(id)->isStopped());
        QTRY_VERIFY_WITH_TIMEOUT(queue().slots().going().isEmpty(), QuillmereTryMs);
        const qint64 sent = sizeOf(partial);
        QVERIFY2(sent > 0 && sent < 300000, qPrintable(QString::number(sent)));
    }

    void installSudoers(const QString &path)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(SshdFixture::testUser().toUtf8() + " ALL=(root) NOPASSWD: ALL\n");
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::ReadGroup));
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_STATE_HOME", m_state.path().toUtf8());
        // The question's texts in English as the application shows them.
        AppLanguage::install(TempSettings().defaults());
        startServer();
    }
    void init()
    {
        resetWork();
        QVERIFY(QDir(m_local.path()).removeRecursively());
        QVERIFY(QDir().mkpath(m_local.path()));
        m_asked.clear();
        m_answer = Answer::Cancel;
        m_browser = browser(m_sshd);
        startAtWork(*m_browser, m_work);
        m_sshd.clearBatches();
    }
    void cleanup()
    {
        if (m_browser)
            awaitTask(m_browser->close());
        m_browser.reset();
    }

    // Nothing of the same name on the server: every item is put as it is, whatever the
    // policy, and nothing is asked; a file, and a folder whole, by way of a hidden name beside
    // it.
    void noClash_data()
    {
        QTest::addColumn<ExistingFile>("policy");
        QTest::newRow("ask") << ExistingFile::Ask;
        QTest::newRow("skip") << ExistingFile::Skip;
        QTest::newRow("newer") << ExistingFile::Newer;
    }
    void noClash()
    {
        QFETCH(ExistingFile, policy);
        settings().set(Settings::FilesExisting, policy);
        makeRemote(QStringLiteral("other"), "other");
        makeLocal(QStringLiteral("a.txt"), "new a");
        makeLocal(QStringLiteral("dir/inner.txt"), "inner");
        uploadAll({QStringLiteral("a.txt"), QStringLiteral("dir")});
        settle(2);
        QVERIFY(m_asked.isEmpty());
        QList<QStringList> batches = transferBatches();
        std::sort(batches.begin(), batches.end());
        QVERIFY2(batches.size() == 2 &&
                     matches(batches.at(0),
                             {"progress", "put -p \"{l}/a.txt\" \"{w}/.a.txt.quillmere-{t}\"",
                              "rename -l \"{w}/.a.txt.quillmere-{t}\" \"{w}/a.txt\""}) &&
                     matches(batches.at(1),
                             {"progress", "put -p -r \"{l}/dir\" \"{w}/.dir.quillmere-{t}\"",
                              "rename -l \"{w}/.dir.quillmere-{t}\" \"{w}/dir\""}),
                 qPrintable(shown(batches)));
        QCOMPARE(contentOf(QStringLiteral("a.txt")), QStringLiteral("new a"));
        QCOMPARE(contentOf(QStringLiteral("dir/inner.txt")), QStringLiteral("inner"));
        QCOMPARE(names(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("dir"),
                                       QStringLiteral("other")}));
        QCOMPARE(names(QStringLiteral("dir")), QStringList{QStringLiteral("inner.txt")});
    }

    // A new folder of many files goes in several sessions at once: its cut folders made
    // first with their local modes, then the units side by side, then the rename into place.
    void manyFilesSideBySide()
    {
        for (int d = 0; d < 4; ++d) {
            for (int f = 0; f < 10; ++f)
                makeLocal(QStringLiteral("tree/d%1/f%2").arg(d).arg(f),
                          QStringLiteral("%1%2").arg(d).arg(f).toUtf8());
        }
        makeLocal(QStringLiteral("tree/private/p"), "p");
        const auto owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        QVERIFY(QFile::setPermissions(local(QStringLiteral("tree/private")), owner));
        QVERIFY(QFile::setPermissions(local(QStringLiteral("tree")),
                                      owner | QFile::ReadGroup | QFile::ExeGroup));
        uploadAll({QStringLiteral("tree")});
        settle(1);
        for (int d = 0; d < 4; ++d) {
            for (int f = 0; f < 10; ++f)
                QCOMPARE(contentOf(QStringLiteral("tree/d%1/f%2").arg(d).arg(f)),
                         QStringLiteral("%1%2").arg(d).arg(f));
        }
        QCOMPARE(contentOf(QStringLiteral("tree/private/p")), QStringLiteral("p"));
        QCOMPARE(remote(QStringLiteral("stat -c %a tree tree/private")), QByteArray("750\n700\n"));
        QVERIFY(leftovers().isEmpty());
        // The folders, a session for each lane (one of them drawing the meter), and the rename.
        const QList<QStringList> made = batchesWith(QStringLiteral("mkdir "));
        QVERIFY2(made.size() == 1 && holds(made.first(), {"mkdir \"{w}/.tree.quillmere-{t}\""}),
                 qPrintable(shown(made)));
        const QList<QStringList> batches = transferBatches();
        QCOMPARE(batches.size(), SFTPConnection::Lanes);
        const auto metered =
            std::count_if(batches.cbegin(), batches.cend(), [](const QStringList &batch) {
                return batch.contains(QStringLiteral("progress"));
            });
        QVERIFY2(metered == 1, qPrintable(shown(batches)));
        const QList<QStringList> renamed = batchesWith(QStringLiteral("rename -l "));
        QVERIFY2(
            renamed.size() == 1 &&
                matches(renamed.first(), {"rename -l \"{w}/.tree.quillmere-{t}\" \"{w}/tree\""}),
            qPrintable(shown(renamed)));
        QStringList puts;
        for (const QStringList &batch : batches)
            puts.append(batch.filter(QRegularExpression(QStringLiteral("^put "))));
        QCOMPARE(puts.size(), 41);
    }

    // A clash under Ask asks once, naming the clashing item; the answer decides.
    void ask_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<qsizetype>("entries");
        QTest::addColumn<QString>("a");
        QTest::addColumn<bool>("b");
        QTest::newRow("replace") << Answer::Replace << qsizetype(2) << QStringLiteral("new a")
                                 << true;
        QTest::newRow("skip existing")
            << Answer::Skip << qsizetype(1) << QStringLiteral("old a") << true;
        QTest::newRow("cancel") << Answer::Cancel << qsizetype(0) << QStringLiteral("old a")
                                << false;
    }
    void ask()
    {
        QFETCH(Answer, answer);
        QFETCH(qsizetype, entries);
        QFETCH(QString, a);
        QFETCH(bool, b);
        m_answer = answer;
        makeRemote(QStringLiteral("a.txt"), "old a");
        makeLocal(QStringLiteral("a.txt"), "new a");
        makeLocal(QStringLiteral("b.txt"), "new b");
        uploadAll({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
        QTRY_COMPARE_WITH_TIMEOUT(m_asked.size(), 1, QuillmereTryMs);
        QCOMPARE(m_asked.first().message, QStringLiteral("Replace “a.txt” on the server?"));
        QCOMPARE(m_asked.first().informativeText,
                 QStringLiteral("An item with the same name is already in this folder. "
                                "Replacing it can't be undone."));
        // The answer queues at once.
        QCOMPARE(list().count(), entries);
        settle(entries);
        QCOMPARE(contentOf(QStringLiteral("a.txt")), a);
        QCOMPARE(names().contains(QStringLiteral("b.txt")), b);
        if (b)
            QCOMPARE(contentOf(QStringLiteral("b.txt")), QStringLiteral("new b"));
        QVERIFY(leftovers().isEmpty());
        const QList<QStringList> batches = transferBatches();
        QCOMPARE(batches.size(), entries);
        if (answer == Answer::Replace) {
            const QStringList replaced{"progress",
                                       "put -p \"{l}/a.txt\" \"{w}/.a.txt.quillmere-{t}\"",
                                       "-chown " + m_uid + " \"{w}/.a.txt.quillmere-{t}\"",
                                       "-chgrp " + m_gid + " \"{w}/.a.txt.quillmere-{t}\"",
                                       "rename \"{w}/.a.txt.quillmere-{t}\" \"{w}/a.txt\""};
            QVERIFY2(matches(batches.at(0), replaced) || matches(batches.at(1), replaced),
                     qPrintable(shown(batches)));
        }
    }

    // A clashing folder: the question counts the files inside that the server has; Skip
    // Existing merges, making the missing folder and sending only what the server lacks,
    // hidden files too, and never a link or what lies behind one.
    void insideCountAndSkipMerge()
    {
        m_answer = Answer::Skip;
        for (const char *name : {"x", "y", "z"}) {
            makeRemote(QStringLiteral("dir/") + QLatin1String(name), "old");
            makeLocal(QStringLiteral("dir/") + QLatin1String(name), "new content");
        }
        makeLocal(QStringLiteral("dir/n"), "n");
        makeLocal(QStringLiteral("dir/.hidden"), "hidden");
        makeLocal(QStringLiteral("dir/sub/s"), "s");
        QVERIFY(QFile::link(local(QStringLiteral("dir/n")), local(QStringLiteral("dir/link"))));
        QVERIFY(QFile::link(local(QStringLiteral("dir/sub")), local(QStringLiteral("dir/linked"))));
        uploadAll({QStringLiteral("dir")});
        QTRY_COMPARE_WITH_TIMEOUT(m_asked.size(), 1, QuillmereTryMs);
        QCOMPARE(m_asked.first().message, QStringLiteral("Replace “dir” on the server?"));
        QCOMPARE(m_asked.first().informativeText,
                 QStringLiteral("Items with the same names are already in this folder, and 3 "
                                "files inside the folders have the same name as yours. Replace "
                                "overwrites them; Skip Existing only adds what isn't there yet. "
                                "Replacing can't be undone."));
        settle(1);
        QCOMPARE(names(QStringLiteral("dir")),
                 (QStringList{QStringLiteral(".hidden"), QStringLiteral("n"), QStringLiteral("sub"),
                              QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}));
        QCOMPARE(names(QStringLiteral("dir/sub")), QStringList{QStringLiteral("s")});
        for (const char *name : {"x", "y", "z"})
            QCOMPARE(contentOf(QStringLiteral("dir/") + QLatin1String(name)),
                     QStringLiteral("old"));
        QCOMPARE(contentOf(QStringLiteral("dir/.hidden")), QStringLiteral("hidden"));

        // The new files go through hidden names, the new folder whole through a hidden folder
        // that takes its name once all of it is there.
        const QList<QStringList> batches = transferBatches();
        QCOMPARE(batches.size(), 1);
        QStringList lines = batches.first();
        QCOMPARE(lines.takeFirst(), QStringLiteral("progress"));
        const QString sub = "\"{w}/dir/.sub.quillmere-{t}\"";
        QVERIFY2(
            matches(lines.mid(0, 1), {"mkdir " + sub}) &&
                matches(lines.mid(lines.size() - 1), {"rename -l " + sub + " \"{w}/dir/sub\""}),
            qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY2(holds(lines, {"put -p \"{l}/dir/sub/s\" \"{w}/dir/.sub.quillmere-{t}/s\""}),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        for (const char *name : {".hidden", "n"}) {
            const QString temp = "\"{w}/dir/." + QLatin1String(name) + ".quillmere-{t}\"";
            QVERIFY2(
                holds(lines, {"put -p \"{l}/dir/" + QLatin1String(name) + "\" " + temp,
                              "rename -l " + temp + " \"{w}/dir/" + QLatin1String(name) + '"'}),
                qPrintable(lines.join(QLatin1Char('\n'))));
        }
        QCOMPARE(lines.size(), 7);
        QVERIFY(leftovers(QStringLiteral("dir")).isEmpty());
        QVERIFY(leftovers().isEmpty());
        QTRY_COMPARE(m_browser->highlighted(), QStringList{QStringLiteral("dir")});
    }

    // A folder whose name is taken is merged under the policy: each file inside that the
    // server has is tested on its own, and one that goes there replaces the server's file
    // through a temporary name that takes the old file's owner and group.
    void policies_data()
    {
        QTest::addColumn<ExistingFile>("policy");
        QTest::addColumn<QStringList>("replaced");
        QTest::newRow("skip") << ExistingFile::Skip << QStringList();
        QTest::newRow("newer") << ExistingFile::Newer
                               << QStringList{QStringLiteral("m60"), QStringLiteral("d86400")};
        QTest::newRow("size") << ExistingFile::Size
                              << QStringList{QStringLiteral("m59"), QStringLiteral("m60"),
                                             QStringLiteral("d86399"), QStringLiteral("d86400")};
        QTest::newRow("replace") << ExistingFile::Replace
                                 << QStringList{QStringLiteral("m59"), QStringLiteral("m60"),
                                                QStringLiteral("d86399"), QStringLiteral("d86400"),
                                                QStringLiteral("same")};
    }
    void policies()
    {
        QFETCH(ExistingFile, policy);
        QFETCH(QStringList, replaced);
        settings().set(Settings::FilesExisting, policy);
        // A time the listing shows to the minute, and one it shows as a day (older than half a
        // year), whose listed date is that day's midnight.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QDateTime minute = QDateTime::fromSecsSinceEpoch(now - now % 60 - 7200);
        const QDateTime day(QDate(2024, 3, 1), QTime(12, 0));
        const QDateTime midnight(QDate(2024, 3, 1), QTime(0, 0));
        struct Existing {
            QString name;
            QDateTime local;
            QByteArray content;
        };
        const QList<Existing> existing{
            {QStringLiteral("m59"), minute.addSecs(59), "newer, longer m59"},
            {QStringLiteral("m60"), minute.addSecs(60), "newer, longer m60"},
            {QStringLiteral("d86399"), midnight.addSecs(86399), "newer, longer d86399"},
            {QStringLiteral("d86400"), midnight.addSecs(86400), "newer, longer d86400"},
            // As long as the server's, and older.
            {QStringLiteral("same"), minute.addSecs(-3600), "new same"}};
        for (const Existing &file : existing) {
            const QString path = QStringLiteral("dir/") + file.name;
            makeRemote(path, "old " + file.name.toUtf8());
            const QDateTime listed = file.name.startsWith(QLatin1Char('d')) ? day : minute;
            remote(QStringLiteral("touch -d @%1 %2")
                       .arg(listed.toSecsSinceEpoch())
                       .arg(Shell::quoted(path)));
            makeLocal(path, file.content, file.local);
        }
        makeLocal(QStringLiteral("dir/fresh"), "fresh");
        makeLocal(QStringLiteral("dir/sub/deep"), "deep");
        uploadAll({QStringLiteral("dir")});
        settle(1);
        QVERIFY(m_asked.isEmpty());

        const QList<QStringList> batches = transferBatches();
        QCOMPARE(batches.size(), 1);
        for (const Existing &file : existing) {
            const QString path = QStringLiteral("dir/") + file.name;
            const bool sent = replaced.contains(file.name);
            QCOMPARE(contentOf(path),
                     QString::fromUtf8(sent ? file.content : "old " + file.name.toUtf8()));
            const QString temp = "\"{w}/dir/." + file.name + ".quillmere-{t}\"";
            QCOMPARE(
                holds(batches.first(),
                      {"put -p \"{l}/" + path + "\" " + temp, "-chown " + m_uid + ' ' + temp,
                       "-chgrp " + m_gid + ' ' + temp, "rename " + temp + " \"{w}/" + path + '"'}),
                sent);
        }
        QCOMPARE(contentOf(QStringLiteral("dir/fresh")), QStringLiteral("fresh"));
        QCOMPARE(contentOf(QStringLiteral("dir/sub/deep")), QStringLiteral("deep"));
        QVERIFY(leftovers(QStringLiteral("dir")).isEmpty());
    }

    // Two uploads: the list is listed again once, when the last has ended, and shows both.
    void twoUploadsOneReload()
    {
        makeLocal(QStringLiteral("one.txt"), "1");
        makeLocal(QStringLiteral("two.txt"), "2");
        uploadAll({QStringLiteral("one.txt"), QStringLiteral("two.txt")});
        settle(2);
        QTRY_VERIFY_WITH_TIMEOUT(!m_browser->highlighted().isEmpty(), QuillmereTryMs);
        QStringList highlighted = m_browser->highlighted();
        highlighted.sort();
        QCOMPARE(highlighted, (QStringList{QStringLiteral("one.txt"), QStringLiteral("two.txt")}));
        const QStringList reload{QStringLiteral("cd \"%1\"").arg(m_work), QStringLiteral("pwd"),
                                 QStringLiteral("ls -lan")};
        QCOMPARE(m_sshd.batches(RemoteText::decode).count(reload), 1);
        QCOMPARE(m_browser->items({QStringLiteral("one.txt"), QStringLiteral("two.txt")}).size(),
                 2);
    }

    // A folder that can't be read takes nothing: the problem line says so.
    void unreadableFolder()
    {
        remote(QStringLiteral("mkdir locked && chmod 000 locked"));
        makeLocal(QStringLiteral("a.txt"), "a");
        uploadAll({QStringLiteral("a.txt")}, m_work + QStringLiteral("/locked"));
        QTRY_VERIFY_WITH_TIMEOUT(m_browser->problem() || list().count() > 0, QuillmereTryMs);
        QVERIFY(m_browser->problem());
        QCOMPARE(*m_browser->problem(), QStringLiteral("Couldn't read “locked”."));
        QCOMPARE(list().count(), 0);
        QVERIFY(transferBatches().isEmpty());
    }

    // A folder replacing one on the server whose subfolder can't be read: without knowing what
    // is there nothing is written, and the entry says which folder and why; a recursive put
    // would have written into every file in place.
    void unsurveyedFolder_data()
    {
        QTest::addColumn<ExistingFile>("policy");
        QTest::newRow("policy replace") << ExistingFile::Replace;
        QTest::newRow("answered replace") << ExistingFile::Ask;
    }
    void unsurveyedFolder()
    {
        QFETCH(ExistingFile, policy);
        settings().set(Settings::FilesExisting, policy);
        m_answer = Answer::Replace;
        makeRemote(QStringLiteral("dir/a.txt"), randomBytes(64000));
        makeRemote(QStringLiteral("dir/locked/x.txt"), "old x");
        const QString a = hashOf(QStringLiteral("dir/a.txt"));
        const QString x = hashOf(QStringLiteral("dir/locked/x.txt"));
        remote(QStringLiteral("chmod 000 dir/locked"));
        makeLocal(QStringLiteral("dir/a.txt"), "new a");
        makeLocal(QStringLiteral("dir/locked/x.txt"), "new x");
        makeLocal(QStringLiteral("dir/added.txt"), "added");
        uploadAll({QStringLiteral("dir")});

        QTRY_COMPARE_WITH_TIMEOUT(list().count(), qsizetype(1), QuillmereTryMs);
        QTRY_VERIFY_WITH_TIMEOUT(!list().at(0).isPending(), QuillmereTryMs);
        remote(QStringLiteral("chmod 755 dir/locked"));
        QCOMPARE(hashOf(QStringLiteral("dir/a.txt")), a);
        QCOMPARE(hashOf(QStringLiteral("dir/locked/x.txt")), x);
        QCOMPARE(names(QStringLiteral("dir")),
                 (QStringList{QStringLiteral("a.txt"), QStringLiteral("locked")}));
        QVERIFY(!list().at(0).isDone());
        const QString error = list().at(0).error.value_or(QString());
        QVERIFY2(error.startsWith(QStringLiteral("Couldn't look through “%1/dir” on the server, "
                                                 "so nothing in it was replaced: ")
                                      .arg(m_work)) &&
                     error.endsWith(QStringLiteral(": Permission denied")),
                 qPrintable(error));
        QVERIFY2(transferBatches().isEmpty(), qPrintable(shown(transferBatches())));
    }

    // A file over a server file goes to a hidden name, takes the old owner and group, and the
    // old mode unless the local one travels with "-p", and only then takes the old one's place.
    void safeReplace_data()
    {
        QTest::addColumn<bool>("keepDates");
        QTest::addColumn<QString>("mode");
        QTest::newRow("keep dates") << true << QStringLiteral("600");
        QTest::newRow("dates stay") << false << QStringLiteral("640");
    }
    void safeReplace()
    {
        QFETCH(bool, keepDates);
        QFETCH(QString, mode);
        settings().set(Settings::FilesExisting, ExistingFile::Replace);
        settings().set(Settings::FilesKeepDates, keepDates);
        makeRemote(QStringLiteral("a.txt"), "old");
        remote(QStringLiteral("chmod 640 a.txt"));
        makeLocal(QStringLiteral("a.txt"), "new content");
        QVERIFY(QFile::setPermissions(local(QStringLiteral("a.txt")),
                                      QFile::ReadOwner | QFile::WriteOwner));
        uploadAll({QStringLiteral("a.txt")});
        settle(1);
        const QString temp = QStringLiteral("\"{w}/.a.txt.quillmere-{t}\"");
        QStringList lines{"progress",
                          "put " + QString(keepDates ? "-p " : "") + "\"{l}/a.txt\" " + temp,
                          "-chown " + m_uid + ' ' + temp, "-chgrp " + m_gid + ' ' + temp};
        if (!keepDates)
            lines.append("chmod 640 " + temp);
        lines.append("rename " + temp + " \"{w}/a.txt\"");
        const QList<QStringList> batches = transferBatches();
        QVERIFY2(batches.size() == 1 && matches(batches.first(), lines),
                 qPrintable(shown(batches)));
        QCOMPARE(contentOf(QStringLiteral("a.txt")), QStringLiteral("new content"));
        QCOMPARE(modeOf(QStringLiteral("a.txt")), mode);
        QCOMPARE(names(), QStringList{QStringLiteral("a.txt")});
    }

    // A file of another user: the plain test user can't give the new file away, and the
    // replace goes on; with files as root the new file keeps the old owner and group.
    void otherOwner_data()
    {
        QTest::addColumn<bool>("asRoot");
        QTest::newRow("plain user") << false;
        QTest::newRow("files as root") << true;
    }
    void otherOwner()
    {
        QFETCH(bool, asRoot);
        const QString dropIn = QStringLiteral("/etc/sudoers.d/quillmere-test-%1")
                                   .arg(QCoreApplication::applicationPid());
        const auto removeDropIn = qScopeGuard([&] { QFile::remove(dropIn); });
        if (asRoot) {
            if (!QFileInfo(QStringLiteral("/usr/bin/sudo")).isExecutable())
                QFAIL("sudo is missing: the test command (scripts/deps.sh --tests) installs it");
            installSudoers(dropIn);
            awaitTask(m_browser->close());
            Host host = m_sshd.server(QStringLiteral("Fixture"));
            host.filesAsRoot = true;
            m_browser = m_sockets.browser(host, settings());
            startAtWork(*m_browser, m_work);
            m_sshd.clearBatches();
        }
        settings().set(Settings::FilesExisting, ExistingFile::Replace);
        makeRemote(QStringLiteral("a.txt"), "old");
        const QString path = m_work + QStringLiteral("/a.txt");
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 4321, 4321), 0);
        makeLocal(QStringLiteral("a.txt"), "new content");
        uploadAll({QStringLiteral("a.txt")});
        settle(1);
        const QString temp = QStringLiteral("\"{w}/.a.txt.quillmere-{t}\"");
        const QList<QStringList> batches = transferBatches();
        QVERIFY2(batches.size() == 1 &&
                     matches(batches.first(),
                             {"progress", "put -p \"{l}/a.txt\" " + temp, "-chown 4321 " + temp,
                              "-chgrp 4321 " + temp, "rename " + temp + " \"{w}/a.txt\""}),
                 qPrintable(shown(batches)));
        QCOMPARE(contentOf(QStringLiteral("a.txt")), QStringLiteral("new content"));
        const QFileInfo replaced(path);
        QCOMPARE(replaced.ownerId(), asRoot ? 4321u : m_uid.toUInt());
        QCOMPARE(replaced.groupId(), asRoot ? 4321u : m_gid.toUInt());
        QCOMPARE(names(), QStringList{QStringLiteral("a.txt")});
    }

    // An upload stopped in the middle goes on with "put -a" from what reached the server
    // while the local file is unchanged. A replace leaves the old file whole meanwhile and the
    // new one partly at its hidden name, which clearing removes; a merge removes it before it
    // goes on, and sends that file whole again. A new file has nothing under its name until it
    // is whole: its partial content lies at a hidden name too, which moves in only where the
    // name is still free. So does a new folder: all of it goes to a hidden folder beside its
    // target, which a resume goes on into and clearing removes with what it holds.
    void interrupted_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("over");
        QTest::addColumn<bool>("resume");
        const QString none;
        const QString dir = QStringLiteral("dir/");
        QTest::newRow("replace resumed") << none << true << true;
        QTest::newRow("replace cleared") << none << true << false;
        QTest::newRow("new file resumed") << none << false << true;
        QTest::newRow("new file cleared") << none << false << false;
        QTest::newRow("merged replace resumed") << dir << true << true;
        QTest::newRow("merged replace cleared") << dir << true << false;
        QTest::newRow("new folder resumed") << dir << false << true;
        QTest::newRow("new folder cleared") << dir << false << false;
    }
    void interrupted()
    {
        QFETCH(QString, folder);
        QFETCH(bool, over);
        QFETCH(bool, resume);
        settings().set(Settings::FilesExisting, ExistingFile::Replace);
        // The gate holds the upload once part of the file has gone.
        m_sshd.gate().close(TransferGate::Way::ToServer);
        const QString path = folder + QStringLiteral("big.bin");
        if (over)
            makeRemote(path, "old");
        makeLocal(path, randomBytes(300000));
        uploadAll({folder.isEmpty() ? path : folder.chopped(1)});
        QTRY_COMPARE_WITH_TIMEOUT(list().count(), qsizetype(1), QuillmereTryMs);
        const QUuid id = list().at(0).id;
        const bool newFolder = !folder.isEmpty() && !over;
        stopMidFile(id, newFolder ? QStringLiteral(".dir.quillmere-*/big.bin")
                                  : folder + QStringLiteral(".big.bin.quillmere-*"));
        const QString place = folder.isEmpty() || newFolder ? QStringLiteral(".") : folder;
        const QStringList hidden = leftovers(place);
        QCOMPARE(hidden.size(), 1);
        QVERIFY(QRegularExpression(newFolder
                                       ? QStringLiteral("^\\.dir\\.quillmere-[0-9A-F]{6}$")
                                       : QStringLiteral("^\\.big\\.bin\\.quillmere-[0-9A-F]{6}$"))
                    .match(hidden.first())
                    .hasMatch());
        // A new folder's partial file lies inside its hidden folder, under the file's own name.
        const QString partial =
            "\"{w}/" + (newFolder ? hidden.first() + "/big.bin" : folder + hidden.first()) + '"';
        if (over)
            QCOMPARE(contentOf(path), QStringLiteral("old"));
        else
            QCOMPARE(names(place), hidden);
        if (newFolder)
            QCOMPARE(names(hidden.first()), QStringList{QStringLiteral("big.bin")});

        m_sshd.clearBatches();
        if (!resume) {
            queue().clearFailed();
            QCOMPARE(list().count(), 0);
            QTRY_COMPARE_WITH_TIMEOUT(names(place),
                                      over ? QStringList{QStringLiteral("big.bin")} : QStringList(),
                                      QuillmereTryMs);
            if (over)
                QCOMPARE(contentOf(path), QStringLiteral("old"));
            return;
        }
        m_sshd.gate().open();
        queue().resume(id);
        settle(1);
        const QString temp = QStringLiteral("\"{w}/%1.big.bin.quillmere-{t}\"").arg(folder);
        const QString local = "\"{l}/" + path + '"';
        // A merge sends the file whole again, through a new hidden name.
        const bool whole = over && !folder.isEmpty();
        // A merge removes what its cut-off run left at the hidden name first.
        QStringList lines{"progress"};
        if (whole)
            lines += QStringList{"-rm " + partial, "put -p " + local + ' ' + temp};
        else
            lines += "put -a -p " + local + ' ' + partial;
        const QString settled = whole ? temp : partial;
        if (over)
            lines +=
                QStringList{"-chown " + m_uid + ' ' + settled, "-chgrp " + m_gid + ' ' + settled,
                            "rename " + settled + " \"{w}/" + path + '"'};
        else if (newFolder)
            lines += "rename -l \"{w}/" + hidden.first() + "\" \"{w}/dir\"";
        else
            lines += "rename -l " + settled + " \"{w}/" + path + '"';
        const QList<QStringList> batches = transferBatches();
        QVERIFY2(batches.size() == 1 && matches(batches.first(), lines),
                 qPrintable(shown(batches)));
        QCOMPARE(hashOf(path), localHash(path));
        if (newFolder)
            QCOMPARE(names(), QStringList{QStringLiteral("dir")});
        QCOMPARE(names(folder.isEmpty() ? place : folder), QStringList{QStringLiteral("big.bin")});
    }

    // A server link where a file goes is replaced under Replace, never written through: what
    // it leads to stays as it was, and nothing of it (owner, group, mode) is taken over.
    void overLink_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("path");
        QTest::newRow("an item") << QStringLiteral("a.txt") << QStringLiteral("a.txt");
        QTest::newRow("in a merged folder") << QStringLiteral("dir") << QStringLiteral("dir/a.txt");
    }
    void overLink()
    {
        QFETCH(QString, item);
        QFETCH(QString, path);
        settings().set(Settings::FilesExisting, ExistingFile::Replace);
        settings().set(Settings::FilesKeepDates, false);
        makeRemote(QStringLiteral("elsewhere/target.txt"), "target");
        remote(QStringLiteral("mkdir -p dir && ln -s \"$PWD/elsewhere/target.txt\" ") +
               Shell::quoted(path));
        makeLocal(path, "new content");
        uploadAll({item});
        settle(1);
        const QString folder = QFileInfo(path).path() == QLatin1String(".")
                                   ? QString()
                                   : QFileInfo(path).path() + QLatin1Char('/');
        const QString temp = "\"{w}/" + folder + ".a.txt.quillmere-{t}\"";
        const QList<QStringList> batches = transferBatches();
        QVERIFY2(batches.size() == 1 &&
                     matches(batches.first(), {"progress", "put \"{l}/" + path + "\" " + temp,
                                               "rename " + temp + " \"{w}/" + path + '"'}),
                 qPrintable(shown(batches)));
        QCOMPARE(contentOf(path), QStringLiteral("new content"));
        QVERIFY(!QFileInfo(m_work + QLatin1Char('/') + path).isSymLink());
        QCOMPARE(contentOf(QStringLiteral("elsewhere/target.txt")), QStringLiteral("target"));
        QVERIFY(leftovers(folder.isEmpty() ? QStringLiteral(".") : folder).isEmpty());
    }

    // A server whose sftp has no posix-rename: the old file moves aside first, the new one
    // takes its name, and nothing is left over.
    void withoutPosixRename_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("replaced");
        QTest::newRow("a file") << QStringLiteral("a.txt") << QStringLiteral("a.txt");
        QTest::newRow("a file in a merged folder")
            << QStringLiteral("dir") << QStringLiteral("dir/a.txt");
    }
    void withoutPosixRename()
    {
        QFETCH(QString, item);
        QFETCH(QString, replaced);
        cleanup();
        SshdFixture plain;
        plain.setExtraConfig(QStringLiteral("Subsystem sftp internal-sftp -P posix-rename\n"));
        QVERIFY2(plain.start(), qPrintable(plain.error()));
        plain.usePrograms();
        const auto back = qScopeGuard([this] { m_sshd.usePrograms(); });
        settings().set(Settings::FilesExisting, ExistingFile::Replace);
        const QString work = plain.workDir();
        const QString target = work + QLatin1Char('/') + replaced;
        QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
        {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        plain.giveToTestUser(work);
        makeLocal(replaced, "new content");
        m_browser = m_sockets.browser(plain, settings());
        awaitTask(m_browser->start([work]() -> std::optional<QString> { return work; }));
        QCOMPARE(m_browser->path(), work);
        QVERIFY(!awaitTask(m_browser->session().hasPosixRename()));
        plain.clearBatches();
        transfersOf(*m_browser).upload({local(item)}, std::nullopt);
        settle(1);

        QStringList moved;
        for (const QStringList &batch : plain.batches(RemoteText::decode)) {
            if (batch.value(0) == QLatin1String("progress"))
                moved += batch;
        }
        QVERIFY2(moved.filter(QStringLiteral("-rename -l ")).size() == 3,
                 qPrintable(moved.join(QLatin1Char('\n'))));
        QFile now(target);
        QVERIFY(now.open(QIODevice::ReadOnly));
        QCOMPARE(now.readAll(), QByteArray("new content"));
        QCOMPARE(QDir(QFileInfo(target).absolutePath())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QFileInfo(target).fileName()});
        awaitTask(m_browser->close());
        m_browser.reset();
    }

    // Names that mean something to sftp or a shell travel exactly, as new files and over
    // existing ones.
    void hostileNames_data()
    {
        QTest::addColumn<bool>("over");
        QTest::newRow("new") << false;
        QTest::newRow("over existing") << true;
    }
    void hostileNames()
    {
        QFETCH(bool, over);
        settings().set(Settings::FilesExisting, ExistingFile::Replace);
        const QStringList hostile{QStringLiteral("quote\"d 'x'"), QStringLiteral("star*"),
                                  QStringLiteral("[x]"),          QStringLiteral("two  spaces "),
                                  QStringLiteral("-dash"),        QStringLiteral("back\\slash"),
                                  QStringLiteral("{a,b}"),        QStringLiteral("$(touch y)")};
        for (const QString &name : hostile) {
            makeLocal(name, "new " + name.toUtf8());
            if (over)
                makeRemote(name, "old");
        }
        uploadAll(hostile);
        settle(hostile.size());
        QStringList expected = hostile;
        expected.sort();
        QCOMPARE(names(), expected);
        for (const QString &name : hostile)
            QCOMPARE(contentOf(name), QStringLiteral("new ") + name);
    }

    // A local name with a line break can't go into a batch: the problem line says so and no
    // entry is made; the other items go.
    void lineBreak()
    {
        makeLocal(QStringLiteral("a\nb"), "broken");
        makeLocal(QStringLiteral("fine"), "fine");
        // Each problem line shown: the listing after the other item arrived clears the line,
        // maybe before a look at it now would come.
        QStringList shown;
        const QObject listening;
        connect(m_browser.get(), &FileBrowser::problemChanged, &listening, [this, &shown] {
            if (m_browser->problem())
                shown.append(*m_browser->problem());
        });
        uploadAll({QStringLiteral("a\nb"), QStringLiteral("fine")});
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), QuillmereTryMs);
        QCOMPARE(shown.first(), QStringLiteral("Quillmere can't upload names with a line break."));
        settle(1);
        QCOMPARE(list().at(0).name, QStringLiteral("fine"));
        QCOMPARE(names(), QStringList{QStringLiteral("fine")});
    }

    // The queue says what went wrong and what arrived, by signal: the refused item once, with
    // its message, and the server path of the one that went once no upload is left; the
    // browser shows both.
    void reportedBySignal()
    {
        makeLocal(QStringLiteral("a\nb"), "broken");
        makeLocal(QStringLiteral("fine"), "fine");
        QSignalSpy problems(&queue(), &FileTransfers::problem);
        QSignalSpy arrivals(&queue(), &FileTransfers::arrived);
        // What the browser shows when the arrival comes: the listing that the arrival starts
        // clears the problem line once it is done.
        std::optional<QString> shownAtArrival;
        const QObject listening;
        connect(&queue(), &FileTransfers::arrived, &listening,
                [this, &shownAtArrival] { shownAtArrival = m_browser->problem(); });
        uploadAll({QStringLiteral("a\nb"), QStringLiteral("fine")});
        QTRY_COMPARE_WITH_TIMEOUT(arrivals.count(), 1, QuillmereTryMs);
        QCOMPARE(arrivals.at(0).at(0).toStringList(),
                 QStringList{Paths::joined(m_browser->path(), QStringLiteral("fine"))});
        QCOMPARE(problems.count(), 1);
        const QString refused = QStringLiteral("Quillmere can't upload names with a line break.");
        QCOMPARE(problems.at(0).at(0).toString(), refused);
        QCOMPARE(shownAtArrival, std::optional<QString>(refused));
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->highlighted(), QStringList{QStringLiteral("fine")},
                                  QuillmereTryMs);
    }

    // A batch line longer than sftp reads at once is refused before sftp starts: the tail past
    // sftp's cut, here a local shell command, never runs (after a "-" line that failed, sftp
    // would go on with it). A new folder that holds such a path still arrives: no line names
    // what is in it, and sftp walks it itself.
    void lineTooLong_data()
    {
        QTest::addColumn<bool>("merged");
        QTest::newRow("a put") << false;
        QTest::newRow("a listing of a merged folder") << true;
    }
    void lineTooLong()
    {
        QFETCH(bool, merged);
        settings().set(Settings::FilesExisting, ExistingFile::Skip);
        // sftp runs a local command in the folder it was started in.
        QTemporaryDir started;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(started.path()));
        const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
        const QString marker = started.filePath(QStringLiteral("cut"));
        // sftp cuts after 2047 bytes: the tail begins with "!", its local shell escape.
        const QString start =
            merged ? QStringLiteral("-ls -lan \"") + m_work + QStringLiteral("/dir/")
                   : QStringLiteral("put -p -r \"") + m_local.path() + QLatin1Char('/');
        qsizetype room = 2047 - start.size();
        QString padding;
        while (room > 201) {
            const qsizetype part = room - 201 == 1 ? 199 : 200;
            padding += QString(part, QLatin1Char('p')) + QLatin1Char('/');
            room -= part + 1;
        }
        padding += QString(room - 1, QLatin1Char('q')) + QLatin1Char('/');
        QCOMPARE(start.size() + padding.size(), qsizetype(2047));
        const QString tail = QStringLiteral("!touch cut;#");
        if (merged) {
            remote(QStringLiteral("mkdir dir"));
            makeLocal(QStringLiteral("dir/") + padding + tail + QStringLiteral("/f"), "f");
            uploadAll({QStringLiteral("dir")});
        } else {
            makeLocal(padding + tail, "tail");
            uploadAll({padding + tail});
        }
        QTRY_COMPARE_WITH_TIMEOUT(list().count(), qsizetype(1), QuillmereTryMs);
        QTRY_VERIFY_WITH_TIMEOUT(!list().at(0).isPending(), QuillmereTryMs);
        QVERIFY(!QFile::exists(marker));
        if (merged) {
            QVERIFY2(list().at(0).isDone(), qPrintable(list().at(0).error.value_or(QString())));
            QCOMPARE(contentOf(QStringLiteral("dir/") + padding + tail + QStringLiteral("/f")),
                     QStringLiteral("f"));
            return;
        }
        QCOMPARE(list().at(0).error.value_or(QString()),
                 QStringLiteral("Quillmere can't handle a path this long."));
        QVERIFY(transferBatches().isEmpty());
    }
};

QUILLMERE_TEST_GUILESS_MAIN_SHARDED(TestUploads)
#include "tst_uploads.moc"
