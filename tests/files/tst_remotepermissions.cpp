/*
 * Selects rows in a started FileBrowser, has ServerChanges set modes, owners and groups on them,
 * and checks both sides: the sftp batches the fixture recorded and the modes the server then
 * reports. The batch record is cleared after the browser has started wherever batches are
 * compared, so that its own listings don't count. Other tests cover how many runs a walk costs,
 * moving to another folder during a walk, and input that must leave files unchanged. In those last
 * cases the browser's problem() carries the message for the user.
 */
#include "RemoteChangesFixture.h"
#include "files/ServerChanges.h"

// Changing permissions and owners on the server through the remote browser, against a
// real sshd: each test builds a small tree, runs one operation and checks what is
// on the server afterwards and the exact sftp batches.
class TestRemotePermissions : public QObject, protected RemoteChangesFixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startServer(); }
    void init() { resetWork(); }
    void cleanup() { m_settings.reset(); }

    // Permissions -----------------------------------------------------------------------------

    void permissions_data()
    {
        // A mode of -1 and an empty owner or group mean "leave it alone". The placeholders {uid},
        // {gid} and {group} are filled in by the test body, and each entry of "modes" is a path
        // and the octal mode expected there.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("modes");

        const QString none;
        // The folder gets 755 for a requested 644, with execute added wherever read is granted.
        // Without "inside", d/in keeps its 600.
        QTest::newRow("file and folder, folder gets execute")
            << "touch f && mkdir d && touch d/in && chmod 600 f d/in && chmod 700 d"
            << QStringList{"f", "d"} << 0644 << none << none << false
            << QStringList{"chmod 644 \"{w}/f\"", "chmod 755 \"{w}/d\""}
            << QStringList{"f=644", "d=755", "d/in=600"};
        // Folders come before files across the whole tree: d and d/sub, then d/y and d/sub/x. The
        // link d/ln gets no line, so f, which it leads to, keeps its 600.
        QTest::newRow("inside: everything below, links below left out")
            << "touch f && mkdir -p d/sub && touch d/y d/sub/x && ln -s ../f d/ln && "
               "chmod 600 f d/y d/sub/x && chmod 700 d d/sub"
            << QStringList{"d"} << 0644 << none << none << true
            << QStringList{"chmod 755 \"{w}/d\"", "chmod 755 \"{w}/d/sub\"",
                           "chmod 644 \"{w}/d/y\"", "chmod 644 \"{w}/d/sub/x\""}
            << QStringList{"f=600", "d=755", "d/sub=755", "d/y=644", "d/sub/x=644"};
        // With -h, chown and chgrp act on the link and not on its target. A mode of 644 is asked
        // for as well, but no chmod line is sent, and f stays at 600.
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
        // The group is given by name, yet the lines carry its number, so the name has to be looked
        // up on the server first. The list of modes is empty, as none is changed.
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
        // Takes the text by value because replace() changes the string in place.
        const auto filled = [&](QString text) {
            return text.replace(QStringLiteral("{uid}"), m_uid)
                .replace(QStringLiteral("{gid}"), m_gid)
                .replace(QStringLiteral("{group}"), groupName);
        };
        remote(setup);
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        // Has to follow startAtWork, whose listings would otherwise be in the record too.
        m_sshd.clearBatches();
        // Here -1 and the empty strings of the table turn into nullopt. The temporary
        // ServerChanges lives until the end of the full expression, and so through the whole wait.
        awaitTask(ServerChanges(*b).setPermissions(
            rows(*b, selected), mode < 0 ? std::nullopt : std::optional<int>(mode),
            owner.isEmpty() ? std::nullopt : std::optional<QString>(filled(owner)),
            group.isEmpty() ? std::nullopt : std::optional<QString>(filled(group)), inside));

        QCOMPARE(b->problem(), std::nullopt);
        QVERIFY(!b->loading());
        QStringList expected;
        for (const QString &line : expanded(lines))
            expected.append(filled(line));
        // "ch" takes in chmod, chown and chgrp alike.
        QList<QStringList> changes = batchesWith(QStringLiteral("ch"));
        // The outer list has exactly one entry: all the changes must go out in a single batch, in
        // the order given.
        QCOMPARE(changes, QList<QStringList>{expected});
        for (const QString &entry : modes) {
            const QStringList parts = entry.split(QLatin1Char('='));
            QCOMPARE(modeOf(parts.at(0)), parts.at(1));
        }
    }

    // Folders on the same level are listed together: r, then r/c with r/c2, then r/c/g, which
    // makes four listings in three runs. The file f adds none.
    void walkCostsOneRunPerLevel()
    {
        remote(QStringLiteral("mkdir -p r/c/g && mkdir -p r/c2 && touch r/c/g/f"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        m_sshd.clearBatches();
        awaitTask(ServerChanges(*b).setPermissions(rows(*b, {QStringLiteral("r")}), 0700,
                                                   std::nullopt, std::nullopt, true));
        const QList<QStringList> walks = batchesWith(QStringLiteral("ls -lan "));
        QCOMPARE(walks,
                 (QList<QStringList>{{QStringLiteral("ls -lan ") + q(QStringLiteral("r"))},
                                     {QStringLiteral("ls -lan ") + q(QStringLiteral("r/c")),
                                      QStringLiteral("ls -lan ") + q(QStringLiteral("r/c2"))},
                                     {QStringLiteral("ls -lan ") + q(QStringLiteral("r/c/g"))}}));
    }

    // The folders to walk are the ones chosen, whatever folder the browser shows by the time
    // the walk reaches them.
    void walksTheChosenFoldersAfterMovingOn()
    {
        // A and B both have a d2, so a walk that took its paths from the folder on show would
        // change B/d2/other instead. The chain from d1 down to l4 is five levels deep, which keeps
        // the walk busy while the browser moves on.
        remote(QStringLiteral("mkdir -p A/d1/l1/l2/l3/l4 A/d2 B/d2 && touch A/d2/mine B/d2/other "
                              "&& chmod 644 A/d2/mine B/d2/other"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work + QStringLiteral("/A"));
        // Started but not awaited yet. The rows are picked now, while A is on show. The
        // ServerChanges temporary ends with this statement although the task goes on, so the walk
        // must not depend on that object.
        QCoro::Task<void> changing =
            ServerChanges(*b).setPermissions(rows(*b, {QStringLiteral("d1"), QStringLiteral("d2")}),
                                             0600, std::nullopt, std::nullopt, true);
        // d1's walk takes a run per level; opening B takes one.
        QCOMPARE(awaitTask(b->open(m_work + QStringLiteral("/B"), false, true)),
                 std::optional<bool>(true));
        awaitTask(std::move(changing));
        QCOMPARE(b->problem(), std::nullopt);
        // The file in the chosen d2 has changed; its counterpart in B keeps the mode from the
        // setup.
        QCOMPARE(modeOf(QStringLiteral("A/d2/mine")), QStringLiteral("600"));
        QCOMPARE(modeOf(QStringLiteral("B/d2/other")), QStringLiteral("644"));
    }

    // As 32 bits, -1 and 4294967295 are the same value, which chown() takes as "leave the owner as
    // it is". Neither can stand for a real user, so both are turned down like an unknown name.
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
        // A valid mode goes along with the bad owner on purpose: the failed look-up has to stop
        // the chmod too, so f stays at 600 and no change is sent.
        awaitTask(ServerChanges(*b).setPermissions(rows(*b, {QStringLiteral("f")}), 0644, owner,
                                                   std::nullopt, false));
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
        // printf turns the \n into a real line break, and $( ) strips only line ends at the very
        // end, so this one stays inside the name. In the chmod, the ? matches that character.
        remote(QStringLiteral("touch a b \"$(printf 'nl\\nx')\" && chmod 600 a b nl?x"));
        auto b = browser(m_sshd);
        startAtWork(*b, m_work);
        const QString broken = QStringLiteral("nl\nx");
        // The row with the line break stands between the other two, so b shows that the change
        // goes on past it.
        awaitTask(ServerChanges(*b).setPermissions(
            rows(*b, {QStringLiteral("a"), broken, QStringLiteral("b")}), 0640, std::nullopt,
            std::nullopt, false));
        QCOMPARE(modeOf(QStringLiteral("a")), QStringLiteral("640"));
        QCOMPARE(modeOf(QStringLiteral("b")), QStringLiteral("640"));
        QCOMPARE(modeOf(broken), QStringLiteral("600"));
        // The message appears although a and b were changed: it speaks only of the row that was
        // left out.
        QCOMPARE(b->problem(), std::optional<QString>(
                                   QStringLiteral("“%1” stays as it was: Quillmere can't change "
                                                  "names with a line break.")
                                       .arg(broken)));
    }
};

QTEST_GUILESS_MAIN(TestRemotePermissions)
#include "tst_remotepermissions.moc"
