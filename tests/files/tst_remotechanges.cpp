#include "AwaitTask.h"
#include "ProcessRun.h"
#include "SshdFixture.h"
#include "TempSettings.h"
#include "files/FileBrowser.h"
#include "files/RemoteText.h"
#include "files/SFTPConnection.h"
#include "model/Host.h"
#include "platform/Defaults.h"
#include "platform/OpenSSH.h"
#include "platform/RuntimeDir.h"
#include "platform/Shell.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// Changes on the server through the remote browser against a real sshd: each test builds a
// small tree, runs one operation and checks what is on the server afterwards and the exact
// sftp batches that the fixture's wrapper kept.
class TestRemoteChanges : public QObject {
    Q_OBJECT
    SshdFixture m_sshd;
    QTemporaryDir m_sockets{QStringLiteral("/tmp/qm-rc-XXXXXX")};
    int m_count = 0;
    std::unique_ptr<TempSettings> m_settings;
    QString m_work;
    QString m_uid;
    QString m_gid;

    std::unique_ptr<FileBrowser> browser(const SshdFixture &sshd)
    {
        return std::make_unique<FileBrowser>(
            sshd.server(QStringLiteral("Fixture")),
            m_sockets.filePath(QStringLiteral("s%1").arg(++m_count)), m_settings->defaults());
    }

    // Runs a script in the test's folder on the server; its output.
    QByteArray remote(const QString &script) const
    {
        const ProcessRun run = m_sshd.ssh(
            QStringLiteral("sh"), RemoteText::encode(QStringLiteral("cd ") + Shell::quoted(m_work) +
                                                     QStringLiteral(" && ") + script));
        if (run.exitCode != 0)
            qWarning("remote script failed: %s", run.err.constData());
        return run.out;
    }

    // The names in a folder below the test's folder, sorted, hidden ones too.
    QStringList names(const QString &folder = QStringLiteral(".")) const
    {
        const QByteArray out =
            remote(QStringLiteral("cd ") + Shell::quoted(folder) +
                   QStringLiteral(" && for f in * .[!.]* ..?*; do [ -e \"$f\" ] || [ -L \"$f\" ] "
                                  "|| continue; printf '%s\\0' \"$f\"; done"));
        QStringList result;
        for (const QByteArray &name : out.split('\0')) {
            if (!name.isEmpty())
                result.append(RemoteText::decode(name));
        }
        result.sort();
        return result;
    }

    QString modeOf(const QString &path) const
    {
        return QString::fromLatin1(
            remote(QStringLiteral("stat -c %a -- ") + Shell::quoted(path)).trimmed());
    }

    QString contentOf(const QString &path) const
    {
        return QString::fromUtf8(remote(QStringLiteral("cat -- ") + Shell::quoted(path)));
    }

    void startAtWork(FileBrowser &b, const QString &work)
    {
        awaitTask(b.start([work]() -> std::optional<QString> { return work; }));
        if (b.path() != work)
            qWarning("not listed: %s", qPrintable(b.problem().value_or(QStringLiteral("-"))));
        QCOMPARE(b.status(), FileBrowser::Status::ready());
        QCOMPARE(b.path(), work);
    }

    static RemoteFile row(const FileBrowser &b, const QString &id)
    {
        const QList<RemoteFile> found = b.items({id});
        if (found.size() != 1)
            qWarning("row %s found %d times", qPrintable(id), int(found.size()));
        return found.value(0);
    }

    static QList<RemoteFile> rows(const FileBrowser &b, const QStringList &ids)
    {
        QList<RemoteFile> result;
        for (const QString &id : ids)
            result.append(row(b, id));
        return result;
    }

    // A batch path as the browser quotes a plain one.
    QString q(const QString &relative) const
    {
        return QLatin1Char('"') + m_work + QLatin1Char('/') + relative + QLatin1Char('"');
    }

    // Lines with {w} standing for the test's folder.
    QStringList expanded(const QStringList &lines) const
    {
        QStringList result;
        for (QString line : lines)
            result.append(line.replace(QStringLiteral("{w}"), m_work));
        return result;
    }

    // The batches that hold a line starting with the word.
    QList<QStringList> batchesWith(const QString &word) const
    {
        QList<QStringList> found;
        for (const QStringList &batch : m_sshd.batches()) {
            for (const QString &line : batch) {
                if (line.startsWith(word)) {
                    found.append(batch);
                    break;
                }
            }
        }
        return found;
    }

    static QString lineBreakMessage()
    {
        return QStringLiteral("Quillmere can't open names with a line break.");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_sockets.isValid());
        QVERIFY2(m_sshd.start(), qPrintable(m_sshd.error()));
        m_work = m_sshd.workDir() + QStringLiteral("/changes");
        m_uid = QString::fromLatin1(m_sshd.ssh(QStringLiteral("id -u")).out.trimmed());
        m_gid = QString::fromLatin1(m_sshd.ssh(QStringLiteral("id -g")).out.trimmed());
        QVERIFY(!m_uid.isEmpty() && !m_gid.isEmpty());
    }

    void init()
    {
        m_sshd.usePrograms();
        OpenSSH::setAskpass(QStringLiteral("/bin/false"));
        m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults);
        const QString work = Shell::quoted(m_work);
        const ProcessRun reset =
            m_sshd.ssh(QStringLiteral("if [ -d %1 ]; then chmod -R u+rwx %1; fi; rm -rf %1 && "
                                      "mkdir %1")
                           .arg(work));
        QCOMPARE(reset.exitCode, 0);
    }

    void cleanup() { m_settings.reset(); }

    // Deleting ------------------------------------------------------------------------------

    void removalOrder_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("refused");

        QTest::newRow("empty folder") << QStringList() << QStringList{"rmdir \"/r/a\""} << false;
        QTest::newRow("files first in walk order, folders after")
            << QStringList{"f:/r/a/f", "d:/r/a/b", "f:/r/a/b/g"}
            << QStringList{"rm \"/r/a/f\"", "rm \"/r/a/b/g\"", "rmdir \"/r/a/b\"", "rmdir \"/r/a\""}
            << false;
        QTest::newRow("folders by length, not by depth")
            << QStringList{"d:/r/a/longname", "d:/r/a/x", "d:/r/a/x/s"}
            << QStringList{"rmdir \"/r/a/longname\"", "rmdir \"/r/a/x/s\"", "rmdir \"/r/a/x\"",
                           "rmdir \"/r/a\""}
            << false;
        QTest::newRow("equal lengths keep the walk's order")
            << QStringList{"d:/r/a/q", "d:/r/a/p"}
            << QStringList{"rmdir \"/r/a/q\"", "rmdir \"/r/a/p\"", "rmdir \"/r/a\""} << false;
        QTest::newRow("a link to a folder is removed as a link")
            << QStringList{"l:/r/a/l"} << QStringList{"rm \"/r/a/l\"", "rmdir \"/r/a\""} << false;
        QTest::newRow("a line break below refuses all")
            << QStringList{"f:/r/a/ok", "f:/r/a/n\nx"} << QStringList() << true;
    }

    void removalOrder()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, lines);
        QFETCH(bool, refused);

        QList<FileBrowser::TreeEntry> below;
        for (const QString &entry : entries) {
            const QChar kind = entry.at(0);
            below.append({entry.mid(2), kind == QLatin1Char('d')   ? RemoteFile::Kind::Folder
                                        : kind == QLatin1Char('l') ? RemoteFile::Kind::Link
                                                                   : RemoteFile::Kind::File});
        }
        try {
            QCOMPARE(FileBrowser::removalLines(QStringLiteral("/r/a"), below), lines);
            QVERIFY(!refused);
        } catch (const SFTPConnection::Failure &failure) {
            QVERIFY(refused);
            QCOMPARE(failure.message(), lineBreakMessage());
        }
    }

    void deleteSendsOneBatch_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("walks");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("left");

        QTest::newRow("one file") << "touch f k" << QStringList{"f"} << 0
                                  << QStringList{"rm \"{w}/f\""} << QStringList{"k"};
        QTest::newRow("empty folder") << "mkdir e && touch k" << QStringList{"e"} << 1
                                      << QStringList{"rmdir \"{w}/e\""} << QStringList{"k"};
        QTest::newRow("folder with a file and a subfolder")
            << "mkdir -p a/b && touch a/f a/b/g k" << QStringList{"a"} << 2
            << QStringList{"rm \"{w}/a/f\"", "rm \"{w}/a/b/g\"", "rmdir \"{w}/a/b\"",
                           "rmdir \"{w}/a\""}
            << QStringList{"k"};
        QTest::newRow("three levels, ordered by length")
            << "mkdir -p T/longname T/x/s" << QStringList{"T"} << 3
            << QStringList{"rmdir \"{w}/T/longname\"", "rmdir \"{w}/T/x/s\"", "rmdir \"{w}/T/x\"",
                           "rmdir \"{w}/T\""}
            << QStringList();
        QTest::newRow("link to a folder")
            << "mkdir keep && touch keep/k && ln -s keep l" << QStringList{"l"} << 0
            << QStringList{"rm \"{w}/l\""} << QStringList{"keep"};
        QTest::newRow("two folders in the selection's order")
            << "mkdir p q && touch p/1 q/2" << QStringList{"q", "p"} << 2
            << QStringList{"rm \"{w}/q/2\"", "rmdir \"{w}/q\"", "rm \"{w}/p/1\"", "rmdir \"{w}/p\""}
            << QStringList();
    }

    void deleteSendsOneBatch()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, selected);
        QFETCH(int, walks);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, left);

        remote(setup);
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        m_sshd.clearBatches();
        awaitTask(b->remove(rows(*b, selected)));

        QCOMPARE(b->problem(), std::nullopt);
        QVERIFY(!b->loading());
        const QList<QStringList> batches = m_sshd.batches();
        QVERIFY(batches.size() > walks);
        for (int i = 0; i < walks; ++i) {
            for (const QString &line : batches.at(i))
                QVERIFY2(line.startsWith(QStringLiteral("ls -lan ")), qPrintable(line));
        }
        QCOMPARE(batches.at(walks), expanded(lines));
        QCOMPARE(names(), left);
        if (left.contains(QStringLiteral("keep")))
            QCOMPARE(names(QStringLiteral("keep")), QStringList{QStringLiteral("k")});
    }

    void deleteTakesAnExpandedFolderOnce()
    {
        remote(QStringLiteral("mkdir a && touch a/f"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        b->toggle(row(*b, QStringLiteral("a")));
        QTRY_VERIFY(b->children().contains(QStringLiteral("a")));
        m_sshd.clearBatches();
        awaitTask(b->remove(rows(*b, {QStringLiteral("a/f"), QStringLiteral("a")})));
        QCOMPARE(
            batchesWith(QStringLiteral("rm")),
            (QList<QStringList>{QStringList{QStringLiteral("rm ") + q(QStringLiteral("a/f")),
                                            QStringLiteral("rmdir ") + q(QStringLiteral("a"))}}));
        QCOMPARE(names(), QStringList());
    }

    void wideTreeCostsOneRunPerLevel()
    {
        remote(QStringLiteral("for i in $(seq 60); do mkdir -p w/d$i/e && touch w/d$i/f "
                              "w/d$i/e/g; done"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        m_sshd.clearBatches();
        awaitTask(b->remove(rows(*b, {QStringLiteral("w")})));
        QCOMPARE(b->problem(), std::nullopt);
        QCOMPARE(names(), QStringList());
        // Three levels walked, one batch of 241 lines, then the reload.
        const QList<QStringList> batches = m_sshd.batches();
        QCOMPARE(batches.size(), 5);
        QCOMPARE(batches.at(0).size(), 1);
        QCOMPARE(batches.at(1).size(), 60);
        QCOMPARE(batches.at(2).size(), 60);
        QCOMPARE(batches.at(3).size(), 60 * 4 + 1);
    }

    void partialDeleteKeepsWhatFollows()
    {
        remote(QStringLiteral("mkdir -p d/locked && touch d/a d/locked/z && chmod 555 d/locked"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        awaitTask(b->remove(rows(*b, {QStringLiteral("d")})));

        // The file before the refused one is gone; the refused one and the folders stay.
        QCOMPARE(names(QStringLiteral("d")), QStringList{QStringLiteral("locked")});
        QCOMPARE(names(QStringLiteral("d/locked")), QStringList{QStringLiteral("z")});
        QVERIFY(b->problem().has_value());
        QVERIFY(!b->problem()->isEmpty());
        QVERIFY(!b->loading());
        QVERIFY(!b->items({QStringLiteral("d")}).isEmpty());
    }

    void deleteTouchesOnlyTheChosenItem_data()
    {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<QList<QByteArray>>("left");
        QTest::addColumn<bool>("refused");

        QTest::newRow("line break beside its prefix")
            << QByteArray("touch nl \"$(printf 'nl\\nx')\"") << QByteArray("nl\nx")
            << QList<QByteArray>{"nl", "nl\nx"} << true;
        QTest::newRow("byte 0xFF beside a literal backslash escape")
            << QByteArray("touch \"$(printf 'lit\\377')\" 'lit\\377'") << QByteArray("lit\xff")
            << QList<QByteArray>{"lit\\377"} << false;
        QTest::newRow("folder with a line break")
            << QByteArray("mkdir nl \"$(printf 'nl\\nx')\"") << QByteArray("nl\nx")
            << QList<QByteArray>{"nl", "nl\nx"} << true;
    }

    void deleteTouchesOnlyTheChosenItem()
    {
        QFETCH(QByteArray, setup);
        QFETCH(QByteArray, chosen);
        QFETCH(QList<QByteArray>, left);
        QFETCH(bool, refused);

        remote(RemoteText::decode(setup));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        const QString name = RemoteText::decode(chosen);
        const RemoteFile target = row(*b, name);
        QCOMPARE(target.name, name);
        m_sshd.clearBatches();
        awaitTask(b->remove({target}));

        QStringList expected;
        for (const QByteArray &item : left)
            expected.append(RemoteText::decode(item));
        expected.sort();
        QCOMPARE(names(), expected);
        if (refused) {
            QCOMPARE(b->problem(), std::optional<QString>(lineBreakMessage()));
            QCOMPARE(batchesWith(QStringLiteral("rm")), QList<QStringList>());
        } else {
            QCOMPARE(b->problem(), std::nullopt);
        }
    }

    // Permissions -----------------------------------------------------------------------------

    void permissions_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("modes");

        const QString none;
        QTest::newRow("file and folder, folder gets execute")
            << "touch f && mkdir d && touch d/in && chmod 600 f d/in && chmod 700 d"
            << QStringList{"f", "d"} << 0644 << none << none << false
            << QStringList{"chmod 644 \"{w}/f\"", "chmod 755 \"{w}/d\""}
            << QStringList{"f=644", "d=755", "d/in=600"};
        QTest::newRow("inside: everything below, links below left out")
            << "touch f && mkdir -p d/sub && touch d/y d/sub/x && ln -s ../f d/ln && "
               "chmod 600 f d/y d/sub/x && chmod 700 d d/sub"
            << QStringList{"d"} << 0644 << none << none << true
            << QStringList{"chmod 755 \"{w}/d\"", "chmod 755 \"{w}/d/sub\"",
                           "chmod 644 \"{w}/d/y\"", "chmod 644 \"{w}/d/sub/x\""}
            << QStringList{"f=600", "d=755", "d/sub=755", "d/y=644", "d/sub/x=644"};
        QTest::newRow("a link row is changed itself, with no mode")
            << "touch f && chmod 600 f && ln -s f l" << QStringList{"l"} << 0644 << "{uid}"
            << "{gid}" << false
            << QStringList{"chown -h {uid} \"{w}/l\"", "chgrp -h {gid} \"{w}/l\""}
            << QStringList{"f=600"};
        QTest::newRow("two rows: modes, then owners, then groups")
            << "touch a b" << QStringList{"a", "b"} << 0600 << "{uid}"
            << "{gid}" << false << QStringList{"chmod 600 \"{w}/a\"",   "chmod 600 \"{w}/b\"",
                                               "chown {uid} \"{w}/a\"", "chown {uid} \"{w}/b\"",
                                               "chgrp {gid} \"{w}/a\"", "chgrp {gid} \"{w}/b\""}
            << QStringList{"a=600", "b=600"};
        QTest::newRow("only a group, inside")
            << "mkdir d && touch d/e" << QStringList{"d"} << -1 << none << "{group}" << true
            << QStringList{"chgrp {gid} \"{w}/d\"", "chgrp {gid} \"{w}/d/e\""} << QStringList();
    }

    void permissions()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, selected);
        QFETCH(int, mode);
        QFETCH(QString, owner);
        QFETCH(QString, group);
        QFETCH(bool, inside);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, modes);

        const QString groupName = QString::fromLatin1(remote(QStringLiteral("id -gn")).trimmed());
        const auto filled = [&](QString text) {
            return text.replace(QStringLiteral("{uid}"), m_uid)
                .replace(QStringLiteral("{gid}"), m_gid)
                .replace(QStringLiteral("{group}"), groupName);
        };
        remote(setup);
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        m_sshd.clearBatches();
        awaitTask(b->setPermissions(
            rows(*b, selected), mode < 0 ? std::nullopt : std::optional<int>(mode),
            owner.isEmpty() ? std::nullopt : std::optional<QString>(filled(owner)),
            group.isEmpty() ? std::nullopt : std::optional<QString>(filled(group)), inside));

        QCOMPARE(b->problem(), std::nullopt);
        QVERIFY(!b->loading());
        QStringList expected;
        for (const QString &line : expanded(lines))
            expected.append(filled(line));
        QList<QStringList> changes = batchesWith(QStringLiteral("ch"));
        QCOMPARE(changes, QList<QStringList>{expected});
        for (const QString &entry : modes) {
            const QStringList parts = entry.split(QLatin1Char('='));
            QCOMPARE(modeOf(parts.at(0)), parts.at(1));
        }
    }

    void walkCostsOneRunPerLevel()
    {
        remote(QStringLiteral("mkdir -p r/c/g && mkdir -p r/c2 && touch r/c/g/f"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        m_sshd.clearBatches();
        awaitTask(b->setPermissions(rows(*b, {QStringLiteral("r")}), 0700, std::nullopt,
                                    std::nullopt, true));
        const QList<QStringList> walks = batchesWith(QStringLiteral("ls -lan "));
        QCOMPARE(walks,
                 (QList<QStringList>{{QStringLiteral("ls -lan ") + q(QStringLiteral("r"))},
                                     {QStringLiteral("ls -lan ") + q(QStringLiteral("r/c")),
                                      QStringLiteral("ls -lan ") + q(QStringLiteral("r/c2"))},
                                     {QStringLiteral("ls -lan ") + q(QStringLiteral("r/c/g"))}}));
    }

    void failedLookUpChangesNothing_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::newRow("unknown name") << "no-such-user-qm";
        QTest::newRow("negative number") << "-1";
        QTest::newRow("number past the largest id") << "4294967295";
    }

    void failedLookUpChangesNothing()
    {
        QFETCH(QString, owner);
        remote(QStringLiteral("touch f && chmod 600 f"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        m_sshd.clearBatches();
        awaitTask(
            b->setPermissions(rows(*b, {QStringLiteral("f")}), 0644, owner, std::nullopt, false));
        QCOMPARE(b->problem(),
                 std::optional<QString>(
                     QStringLiteral("Quillmere couldn't look up “%1” on the server. Type its "
                                    "number instead.")
                         .arg(owner)));
        QCOMPARE(batchesWith(QStringLiteral("ch")), QList<QStringList>());
        QCOMPARE(modeOf(QStringLiteral("f")), QStringLiteral("600"));
    }

    void lineBreakRowStaysAsItWas()
    {
        remote(QStringLiteral("touch a b \"$(printf 'nl\\nx')\" && chmod 600 a b nl?x"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        const QString broken = QStringLiteral("nl\nx");
        awaitTask(b->setPermissions(rows(*b, {QStringLiteral("a"), broken, QStringLiteral("b")}),
                                    0640, std::nullopt, std::nullopt, false));
        QCOMPARE(modeOf(QStringLiteral("a")), QStringLiteral("640"));
        QCOMPARE(modeOf(QStringLiteral("b")), QStringLiteral("640"));
        QCOMPARE(modeOf(broken), QStringLiteral("600"));
        QCOMPARE(b->problem(), std::optional<QString>(
                                   QStringLiteral("“%1” stays as it was: Quillmere can't change "
                                                  "names with a line break.")
                                       .arg(broken)));
    }

    // New items, renames and moves -------------------------------------------------------------

    void makeFolderTrimsAndHighlights()
    {
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        m_sshd.clearBatches();
        awaitTask(b->makeFolder(QStringLiteral(" \tnew folder  ")));
        QCOMPARE(names(), QStringList{QStringLiteral("new folder")});
        QCOMPARE(b->highlighted(), QStringList{QStringLiteral("new folder")});
        QCOMPARE(m_sshd.batches().value(0),
                 QStringList{QStringLiteral("mkdir ") + q(QStringLiteral("new folder"))});
    }

    void makeFileUploadsUnderATemporaryName()
    {
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        m_sshd.clearBatches();
        awaitTask(b->makeFile(QStringLiteral("  notes{1}.txt ")));
        QCOMPARE(b->problem(), std::nullopt);
        QCOMPARE(names(), QStringList{QStringLiteral("notes{1}.txt")});
        QCOMPARE(contentOf(QStringLiteral("notes{1}.txt")), QString());
        QCOMPARE(b->highlighted(), QStringList{QStringLiteral("notes{1}.txt")});

        const QList<QStringList> batches = m_sshd.batches();
        QVERIFY(batches.size() >= 3);
        // The existence check escapes the brace; the upload does not.
        QCOMPARE(batches.at(0), QStringList{QStringLiteral("ls -ln \"") + m_work +
                                            QStringLiteral("/notes\\{1}.txt\"")});
        QCOMPARE(batches.at(1).size(), 1);
        const QString put = batches.at(1).at(0);
        const QString staging =
            QLatin1String("put \"") + RuntimeDir::get().path + QLatin1String("/Quillmere-");
        QVERIFY2(put.startsWith(staging), qPrintable(put));
        const QString temporary = put.mid(put.lastIndexOf(QLatin1Char(' ')) + 1);
        QVERIFY2(temporary.startsWith(q(QStringLiteral(".notes{1}.txt.quillmere-")).chopped(1)),
                 qPrintable(temporary));
        QCOMPARE(batches.at(2), QStringList{QStringLiteral("rename -l ") + temporary +
                                            QLatin1Char(' ') + q(QStringLiteral("notes{1}.txt"))});
        // The staging folder is gone.
        const QString local = put.mid(5, put.indexOf(QLatin1Char(' '), 5) - 6);
        QVERIFY(!QFileInfo::exists(QFileInfo(local).path()));
    }

    void takenNameIsRefused_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("new folder") << "folder";
        QTest::newRow("new file") << "file";
        QTest::newRow("rename") << "rename";
    }

    void takenNameIsRefused()
    {
        QFETCH(QString, operation);
        remote(QStringLiteral("mkdir taken && echo old > other"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        m_sshd.clearBatches();
        const QString name = QStringLiteral(" taken ");
        if (operation == QLatin1String("folder"))
            awaitTask(b->makeFolder(name));
        else if (operation == QLatin1String("file"))
            awaitTask(b->makeFile(name));
        else
            awaitTask(b->rename(row(*b, QStringLiteral("other")), name));
        QCOMPARE(b->problem(), std::optional<QString>(QStringLiteral(
                                   "There's already an item named “taken” in this folder.")));
        QCOMPARE(names(), (QStringList{QStringLiteral("other"), QStringLiteral("taken")}));
        QCOMPARE(names(QStringLiteral("taken")), QStringList());
        QCOMPARE(contentOf(QStringLiteral("other")), QStringLiteral("old\n"));
    }

    void invalidNameRunsNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("spaces") << "  \t ";
        QTest::newRow("dot") << ".";
        QTest::newRow("dot dot") << " .. ";
        QTest::newRow("slash") << "a/b";
        QTest::newRow("line break") << "a\nb";
    }

    void invalidNameRunsNothing()
    {
        QFETCH(QString, name);
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        m_sshd.clearBatches();
        awaitTask(b->makeFolder(name));
        QCOMPARE(b->problem(), std::optional<QString>(
                                   QStringLiteral("A name can't be empty or have a slash in it.")));
        QCOMPARE(m_sshd.batches(), QList<QStringList>());
    }

    void renameInAnExpandedFolder()
    {
        remote(QStringLiteral("mkdir -p docs/a/inner"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        b->toggle(row(*b, QStringLiteral("docs")));
        QTRY_VERIFY(b->children().contains(QStringLiteral("docs")));
        b->toggle(row(*b, QStringLiteral("docs/a")));
        QTRY_VERIFY(b->children().contains(QStringLiteral("docs/a")));

        m_sshd.clearBatches();
        awaitTask(b->rename(row(*b, QStringLiteral("docs/a")), QStringLiteral("b")));
        QCOMPARE(names(QStringLiteral("docs")), QStringList{QStringLiteral("b")});
        QVERIFY(!b->opened().contains(QStringLiteral("docs/a")));
        QVERIFY(b->opened().contains(QStringLiteral("docs")));
        QCOMPARE(b->highlighted(), QStringList{QStringLiteral("docs/b")});
        QCOMPARE(batchesWith(QStringLiteral("rename")),
                 QList<QStringList>{{QStringLiteral("rename -l ") + q(QStringLiteral("docs/a")) +
                                     QLatin1Char(' ') + q(QStringLiteral("docs/b"))}});

        // The same name again does nothing.
        m_sshd.clearBatches();
        awaitTask(b->rename(row(*b, QStringLiteral("docs/b")), QStringLiteral(" b ")));
        QCOMPARE(m_sshd.batches(), QList<QStringList>());
    }

    void moveSameNamedItems()
    {
        remote(QStringLiteral("mkdir x y z && echo x > x/n && echo y > y/n"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        m_sshd.clearBatches();
        awaitTask(b->move({m_work + QStringLiteral("/x/n"), m_work + QStringLiteral("/y/n")},
                          m_work + QStringLiteral("/z")));
        QCOMPARE(contentOf(QStringLiteral("z/n")), QStringLiteral("x\n"));
        QCOMPARE(names(QStringLiteral("y")), QStringList{QStringLiteral("n")});
        QCOMPARE(b->problem(), std::optional<QString>(
                                   QStringLiteral("There's already an item named “n” in “z”.")));
        QCOMPARE(batchesWith(QStringLiteral("rename")),
                 QList<QStringList>{{QStringLiteral("rename -l ") + q(QStringLiteral("x/n")) +
                                     QLatin1Char(' ') + q(QStringLiteral("z/n"))}});
    }

    void moveSkipsSilently_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("into");
        QTest::newRow("into its own subfolder") << QStringList{"a"} << "a/b";
        QTest::newRow("onto itself") << QStringList{"a"} << "a";
        QTest::newRow("into the folder that holds it") << QStringList{"a/f"} << "a";
    }

    void moveSkipsSilently()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, into);
        remote(QStringLiteral("mkdir -p a/b && touch a/f"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        m_sshd.clearBatches();
        QStringList absolute;
        for (const QString &path : paths)
            absolute.append(m_work + QLatin1Char('/') + path);
        awaitTask(b->move(absolute, m_work + QLatin1Char('/') + into));
        QCOMPARE(b->problem(), std::nullopt);
        QCOMPARE(batchesWith(QStringLiteral("rename")), QList<QStringList>());
        QCOMPARE(names(QStringLiteral("a")),
                 (QStringList{QStringLiteral("b"), QStringLiteral("f")}));
    }

    void moveTakesTheOutermostPaths()
    {
        remote(QStringLiteral("mkdir a z && touch a/f"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        m_sshd.clearBatches();
        awaitTask(b->move({m_work + QStringLiteral("/a/f"), m_work + QStringLiteral("/a")},
                          m_work + QStringLiteral("/z")));
        QCOMPARE(batchesWith(QStringLiteral("rename")),
                 QList<QStringList>{{QStringLiteral("rename -l ") + q(QStringLiteral("a")) +
                                     QLatin1Char(' ') + q(QStringLiteral("z/a"))}});
        QCOMPARE(names(QStringLiteral("z/a")), QStringList{QStringLiteral("f")});
    }

    // Copies ------------------------------------------------------------------------------------

    void duplicateTwice()
    {
        remote(QStringLiteral("echo hi > notes.txt"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        m_sshd.clearBatches();
        awaitTask(b->copy({m_work + QStringLiteral("/notes.txt")}, m_work));
        QCOMPARE(b->highlighted(), QStringList{QStringLiteral("notes copy.txt")});
        awaitTask(b->copy({m_work + QStringLiteral("/notes.txt")}, m_work));
        QCOMPARE(b->highlighted(), QStringList{QStringLiteral("notes copy 2.txt")});
        QCOMPARE(b->problem(), std::nullopt);
        QCOMPARE(names(),
                 (QStringList{QStringLiteral("notes copy 2.txt"), QStringLiteral("notes copy.txt"),
                              QStringLiteral("notes.txt")}));
        QCOMPARE(contentOf(QStringLiteral("notes copy.txt")), QStringLiteral("hi\n"));

        // sftp's own copy under a temporary name, then the plain rename into place.
        const QList<QStringList> copies = batchesWith(QStringLiteral("copy "));
        QCOMPARE(copies.size(), 2);
        const QString copyLine = copies.at(0).value(0);
        QVERIFY2(copyLine.startsWith(QStringLiteral("copy ") + q(QStringLiteral("notes.txt")) +
                                     QStringLiteral(" \"") + m_work +
                                     QStringLiteral("/.notes copy.txt.quillmere-")),
                 qPrintable(copyLine));
        const QString temporary = copyLine.mid(copyLine.lastIndexOf(QStringLiteral(" \"/")) + 1);
        QCOMPARE(batchesWith(QStringLiteral("rename")).value(0),
                 QStringList{QStringLiteral("rename -l ") + temporary + QLatin1Char(' ') +
                             q(QStringLiteral("notes copy.txt"))});
    }

    void pasteSameNamedItems()
    {
        remote(QStringLiteral("mkdir -p x y z/sub && echo x > x/n.txt && echo y > y/n.txt"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        awaitTask(
            b->copy({m_work + QStringLiteral("/x/n.txt"), m_work + QStringLiteral("/y/n.txt")},
                    m_work + QStringLiteral("/z")));
        QCOMPARE(contentOf(QStringLiteral("z/n.txt")), QStringLiteral("x\n"));
        QCOMPARE(contentOf(QStringLiteral("z/n copy.txt")), QStringLiteral("y\n"));
        QCOMPARE(names(QStringLiteral("z")),
                 (QStringList{QStringLiteral("n copy.txt"), QStringLiteral("n.txt"),
                              QStringLiteral("sub")}));
        // Copies below the shown folder are highlighted by their path from it.
        QCOMPARE(b->highlighted(),
                 (QStringList{QStringLiteral("z/n.txt"), QStringLiteral("z/n copy.txt")}));
    }

    void copyIntoItselfDoesNothing()
    {
        remote(QStringLiteral("mkdir -p a/b"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        m_sshd.clearBatches();
        awaitTask(b->copy({m_work + QStringLiteral("/a")}, m_work + QStringLiteral("/a/b")));
        awaitTask(b->copy({m_work + QStringLiteral("/a")}, m_work + QStringLiteral("/a")));
        QCOMPARE(b->problem(), std::nullopt);
        QCOMPARE(names(QStringLiteral("a")), QStringList{QStringLiteral("b")});
        QCOMPARE(names(QStringLiteral("a/b")), QStringList());
        // No probe of the item ran: nothing was tried.
        QVERIFY(!m_sshd.batches().contains(
            QStringList{QStringLiteral("cd ") + q(QStringLiteral("a"))}));
    }

    void copyFolderThroughTheShell()
    {
        remote(QStringLiteral("mkdir -p src/sub dst && echo 1 > src/sub/f && echo 2 > src/g && "
                              "ln -s ../../outside src/link"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        m_sshd.clearBatches();
        awaitTask(b->copy({m_work + QStringLiteral("/src")}, m_work + QStringLiteral("/dst")));
        QCOMPARE(b->problem(), std::nullopt);
        QCOMPARE(names(QStringLiteral("dst/src")),
                 (QStringList{QStringLiteral("g"), QStringLiteral("link"), QStringLiteral("sub")}));
        QCOMPARE(contentOf(QStringLiteral("dst/src/sub/f")), QStringLiteral("1\n"));
        // One shell command made the whole tree: no sftp mkdir, no per-file copy.
        QCOMPARE(batchesWith(QStringLiteral("mkdir")), QList<QStringList>());
        QCOMPARE(batchesWith(QStringLiteral("copy")), QList<QStringList>());
        QCOMPARE(names(QStringLiteral("dst")), QStringList{QStringLiteral("src")});
    }

    void copyFolderWithTheShellRefused()
    {
        SshdFixture sftpOnly;
        sftpOnly.setExtraConfig(QStringLiteral("ForceCommand internal-sftp\n"));
        QVERIFY2(sftpOnly.start(), qPrintable(sftpOnly.error()));
        sftpOnly.usePrograms();
        const QString work = sftpOnly.workDir();
        // The test user's own shell is refused there; the tree is made through the first
        // server, which shares the home folder.
        const QString setup = QStringLiteral("cd ") + Shell::quoted(work) +
                              QStringLiteral(" && mkdir -p src/sub dst && echo 1 > src/sub/f && "
                                             "echo 2 > src/g");
        QCOMPARE(m_sshd.ssh(setup).exitCode, 0);

        auto b = browser(sftpOnly);
        startAtWork(*b, work);
        sftpOnly.clearBatches();
        awaitTask(b->copy({work + QStringLiteral("/src")}, work + QStringLiteral("/dst")));
        QCOMPARE(b->problem(), std::nullopt);
        const ProcessRun check = m_sshd.ssh(QStringLiteral("cd ") + Shell::quoted(work) +
                                            QStringLiteral(" && ls -A dst && cat dst/src/g "
                                                           "dst/src/sub/f"));
        QCOMPARE(QString::fromUtf8(check.out), QStringLiteral("src\n2\n1\n"));
        QCOMPARE(b->highlighted(), QStringList{QStringLiteral("dst/src")});

        // Rebuilt through sftp: a mkdir per folder and a copy per file, all inside the
        // temporary, which is then renamed into place.
        QStringList made;
        for (const QStringList &batch : sftpOnly.batches()) {
            for (const QString &line : batch) {
                if (line.startsWith(QStringLiteral("mkdir ")) ||
                    line.startsWith(QStringLiteral("copy ")) ||
                    line.startsWith(QStringLiteral("rename ")))
                    made.append(line.section(QLatin1Char(' '), 0, 0));
            }
        }
        QCOMPARE(made, (QStringList{QStringLiteral("mkdir"), QStringLiteral("copy"),
                                    QStringLiteral("mkdir"), QStringLiteral("copy"),
                                    QStringLiteral("rename")}));
        m_sshd.ssh(QStringLiteral("rm -rf ") + Shell::quoted(work));
    }

    void copyIntoAFolderThatCantBeRead()
    {
        remote(QStringLiteral("touch f"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        awaitTask(b->copy({m_work + QStringLiteral("/f")}, m_work + QStringLiteral("/missing")));
        QCOMPARE(b->problem(), std::optional<QString>(QStringLiteral("Couldn't read “missing”.")));
        QVERIFY(!b->loading());
    }
};

QTEST_GUILESS_MAIN(TestRemoteChanges)
#include "tst_remotechanges.moc"
