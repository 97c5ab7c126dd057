#include "AwaitTask.h"
#include "model/Secrets.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

// 1Password's `op` and Bitwarden's `bw` cannot be installed here, so small shell scripts stand
// in for them. They check what reaches them (arguments, PATH, the Bitwarden variables) and
// answer with fixed texts; anything unexpected comes back as their error output, which the
// tests then see as the failure's message.
namespace {

// Pasted into both scripts below, so it has to be defined before them. The quoted variable is
// matched literally and only the * after it is a pattern. With the variable unset, any PATH would
// match, which is why useFolders() sets it together with the folders.
const QByteArray PathCheck = R"(
case "$PATH" in
"$QM_EXPECTED_PATH_PREFIX"*) ;;
*) printf 'PATH does not begin with the tool folders: %s\n' "$PATH" >&2; exit 90 ;;
esac
)";

// Accepts exactly "read --no-newline -- reference". ${BW_SESSION+set} expands even for an empty
// variable, so op must not receive BW_SESSION at all. The noisy case writes a million bytes to the
// error output before its answer, more than a pipe usually holds, so it finishes only if that
// output is drained meanwhile. In the latin1 case \351 is the single byte E9, which is not valid
// UTF-8 on its own.
const QByteArray OpStandIn = "#!/bin/sh\n" + PathCheck + R"(
if [ $# -ne 4 ] || [ "$1" != read ] || [ "$2" != --no-newline ] || [ "$3" != -- ]; then
    printf 'unexpected arguments:' >&2; printf ' [%s]' "$@" >&2; printf '\n' >&2; exit 91
fi
if [ -n "${BW_SESSION+set}" ]; then printf 'BW_SESSION reached op\n' >&2; exit 92; fi
case "$4" in
op://vault/login/password) printf 'hunter2' ;;
op://vault/spaced) printf ' pass word \n' ;;
vault/item/password) printf 'whole reference' ;;
op://vault/empty) exit 0 ;;
op://vault/missing) printf '[ERROR] "missing" isn'\''t an item.\n' >&2; exit 1 ;;
op://vault/silent) exit 1 ;;
op://vault/output-then-failure) printf 'partial'; exit 1 ;;
op://vault/noisy) head -c 1000000 /dev/zero | tr '\0' x >&2; printf 'after the noise' ;;
op://vault/latin1) printf 'caf\351' ;;
*) printf 'unknown reference %s\n' "$4" >&2; exit 93 ;;
esac
)";

// Leaves a mark for every run, so a test can tell that it never ran.
const QByteArray BwStandIn = "#!/bin/sh\n: > \"$(dirname \"$0\")/bw-ran\"\n" + PathCheck + R"(
case "$1" in
get)
    if [ $# -ne 4 ] || [ "$2" != password ] || [ "$3" != -- ]; then
        printf 'unexpected arguments:' >&2; printf ' [%s]' "$@" >&2; printf '\n' >&2; exit 91
    fi
    if [ "${BW_SESSION-}" != session-key ]; then printf 'Vault is locked.\n' >&2; exit 1; fi
    case "$4" in
    github) printf 'bw secret' ;;
    --raw) printf 'an item named like an option' ;;
    *) printf 'Not found.\n' >&2; exit 1 ;;
    esac ;;
unlock)
    if [ $# -ne 4 ] || [ "$2" != --raw ] || [ "$3" != --passwordenv ] || [ "$4" != BW_PASSWORD ]; then
        printf 'unexpected arguments:' >&2; printf ' [%s]' "$@" >&2; printf '\n' >&2; exit 91
    fi
    if [ "${BW_PASSWORD-}" = 'correct horse' ]; then printf 'session-key'
    else printf 'Invalid master password.\n' >&2; exit 1; fi ;;
*) printf 'unexpected command %s\n' "$1" >&2; exit 94 ;;
esac
)";

bool writeScript(const QString &path, const QByteArray &text, bool executable = true)
{
    QFile file(path);
    // A short write counts as failure too, so no half-written script is ever run.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return false;
    // Closing flushes the text and comes before the script is run: Linux refuses to execute a file
    // that is still open for writing.
    file.close();
    // Without ExeOwner the file exists but cannot be run, which nonExecutableFileIsPassedOver()
    // relies on.
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        permissions |= QFile::ExeOwner;
    return file.setPermissions(permissions);
}

// The outcome of one awaited operation: its value, or its failure's message after "failed: ".
QString await(QCoro::Task<QString> task)
{
    try {
        // A task can only be moved, not copied. Only Secrets::Failure is caught, so another
        // exception would leave the test.
        return awaitTask(std::move(task));
    } catch (const Secrets::Failure &failure) {
        return QStringLiteral("failed: ") + failure.message();
    }
}

// Builds the text await() returns for a failure; both have to use the same prefix.
QString failed(const QString &message)
{
    return QStringLiteral("failed: ") + message;
}

} // namespace

class TestSecrets : public QObject {
    Q_OBJECT
private:
    // Holds the op and bw scripts for the whole run.
    QTemporaryDir m_first;
    // Has no tool of its own, except while firstFolderWins() puts an op there.
    QTemporaryDir m_second;
    // Stands for a folder without tools. Tests that put an op there remove it themselves, as
    // init() does not.
    QTemporaryDir m_empty;
    // The PATH from before the tests, which init() and cleanupTestCase() put back.
    QByteArray m_path;

    // Makes these the tool folders, and the prefix the stand-ins expect on their PATH.
    void useFolders(const QStringList &folders)
    {
        Secrets::setToolFolders(folders);
        // The closing colon makes the last folder match as a whole: for /a and /b the PATH has to
        // begin with "/a:/b:".
        qputenv("QM_EXPECTED_PATH_PREFIX", (folders.join(':') + QLatin1Char(':')).toUtf8());
    }
    // The same place where the bw script leaves its mark, beside itself, so it depends on bw being
    // in m_first.
    QString bwMark() const { return m_first.path() + QStringLiteral("/bw-ran"); }

private Q_SLOTS:
    // Runs before the first init(), so toolFolders() still gives the defaults; after useFolders()
    // the comparison would fail.
    void initTestCase()
    {
        QVERIFY(m_first.isValid() && m_second.isValid() && m_empty.isValid());
        m_path = qgetenv("PATH");
        // The platform's install places, in order.
        QCOMPARE(Secrets::toolFolders(),
                 QStringList({QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin")}));
        QVERIFY(writeScript(m_first.path() + QStringLiteral("/op"), OpStandIn));
        QVERIFY(writeScript(m_first.path() + QStringLiteral("/bw"), BwStandIn));
    }

    void init()
    {
        useFolders({m_first.path(), m_second.path()});
        qputenv("PATH", m_path);
        // A mark left by an earlier test would make bitwardenWithoutSessionRunsNothing() fail.
        // Removing a file that does not exist merely returns false.
        QFile::remove(bwMark());
        QFile::remove(m_second.path() + QStringLiteral("/op"));
    }

    void cleanupTestCase() { qputenv("PATH", m_path); }

    // An empty failure means the row expects success; otherwise the secret column is ignored.
    void readsThroughOp_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("failure");
        QTest::newRow("op path") << "op://vault/login/password"
                                 << "hunter2" << QString();
        QTest::newRow("spaces and line break kept") << "op://vault/spaced"
                                                    << " pass word \n"
                                                    << QString();
        // Without a known prefix the reference is neither cut nor refused but handed to op as it
        // is.
        QTest::newRow("unknown prefix goes whole to op") << "vault/item/password"
                                                         << "whole reference" << QString();
        QTest::newRow("invalid UTF-8 replaced") << "op://vault/latin1"
                                                << "caf\uFFFD" << QString();
        QTest::newRow("much error output does not stall") << "op://vault/noisy"
                                                          << "after the noise" << QString();
        // Exit code 0 is not enough: empty output counts as a failure.
        QTest::newRow("exit 0 without output")
            << "op://vault/empty" << QString() << "op returned no password.";
        // The tool's error output becomes the message unchanged, including its final line feed.
        QTest::newRow("error output as printed")
            << "op://vault/missing" << QString() << "[ERROR] \"missing\" isn't an item.\n";
        QTest::newRow("failure without error output")
            << "op://vault/silent" << QString() << "op returned no password.";
        // The script prints "partial" and exits with 1; the text is discarded because the exit
        // code decides.
        QTest::newRow("output of a failed run is no password")
            << "op://vault/output-then-failure" << QString() << "op returned no password.";
    }

    void readsThroughOp()
    {
        QFETCH(QString, reference);
        QFETCH(QString, secret);
        QFETCH(QString, failure);
        QCOMPARE(await(Secrets::read(reference, std::nullopt)),
                 failure.isEmpty() ? secret : failed(failure));
    }

    void firstFolderWins()
    {
        // This op ignores its arguments and answers with a text of its own, so the answer tells
        // which script ran.
        QVERIFY(writeScript(m_second.path() + QStringLiteral("/op"),
                            "#!/bin/sh\nprintf 'from the second folder'\n"));
        QCOMPARE(await(Secrets::read(QStringLiteral("op://vault/login/password"), std::nullopt)),
                 QStringLiteral("hunter2"));
        // Only the order changes; both folders still hold an op.
        useFolders({m_second.path(), m_first.path()});
        QCOMPARE(await(Secrets::read(QStringLiteral("op://vault/login/password"), std::nullopt)),
                 QStringLiteral("from the second folder"));
    }

    void nonExecutableFileIsPassedOver()
    {
        QVERIFY(writeScript(m_empty.path() + QStringLiteral("/op"),
                            "#!/bin/sh\nprintf 'not executable'\n", false));
        // The file that cannot be run comes first, so the search has to go on to m_first instead
        // of stopping at the name.
        useFolders({m_empty.path(), m_first.path()});
        QCOMPARE(await(Secrets::read(QStringLiteral("op://vault/login/password"), std::nullopt)),
                 QStringLiteral("hunter2"));
        QFile::remove(m_empty.path() + QStringLiteral("/op"));
    }

    void foundThroughPathAfterTheFolders()
    {
        useFolders({m_empty.path()});
        // Now only PATH leads to op. The script still expects m_empty at the start of its own
        // PATH, so the tool folders are put in front even when the tool was found elsewhere.
        qputenv("PATH", (m_first.path() + QStringLiteral(":/usr/bin:/bin")).toUtf8());
        QCOMPARE(await(Secrets::read(QStringLiteral("op://vault/login/password"), std::nullopt)),
                 QStringLiteral("hunter2"));
    }

    void missingTool_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("failure");
        QTest::newRow("op") << "op://vault/login/password"
                            << "op not found. Install it with: sudo apt install 1password-cli";
        QTest::newRow("bw") << "bw://github"
                            << "bw not found. Install it with: npm install -g @bitwarden/cli";
    }

    void missingTool()
    {
        QFETCH(QString, reference);
        QFETCH(QString, failure);
        useFolders({m_empty.path()});
        // PATH is emptied of tools as well, or an op or bw installed on the machine could be
        // found.
        qputenv("PATH", m_empty.path().toUtf8());
        // With a session given, the bw row cannot fail for being locked, so the missing tool is
        // what gets reported.
        QCOMPARE(await(Secrets::read(reference, QStringLiteral("session-key"))), failed(failure));
    }

    void missingBitwardenForUnlock()
    {
        useFolders({m_empty.path()});
        qputenv("PATH", m_empty.path().toUtf8());
        // Unlocking reports a missing bw in the same words as reading does.
        QCOMPARE(
            await(Secrets::bitwardenUnlock(QStringLiteral("correct horse"))),
            failed(QStringLiteral("bw not found. Install it with: npm install -g @bitwarden/cli")));
    }

    void toolThatCannotStart()
    {
        // Executable, but its interpreter does not exist: the start itself fails.
        QVERIFY(writeScript(m_empty.path() + QStringLiteral("/op"), "#!/nonexistent/shell\n"));
        useFolders({m_empty.path()});
        const QString outcome =
            await(Secrets::read(QStringLiteral("op://vault/login/password"), std::nullopt));
        // Removed before the check, because a failing QVERIFY2 returns from the test at once and
        // would leave the script for later tests.
        QFile::remove(m_empty.path() + QStringLiteral("/op"));
        // failed() with an empty text is just the prefix. Only the system's reason is looked for,
        // so the words around it may vary.
        QVERIFY2(outcome.startsWith(failed(QString())) &&
                     outcome.contains(QStringLiteral("No such file or directory")),
                 qPrintable(outcome));
    }

    void readsThroughBitwarden_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("failure");
        QTest::newRow("item") << "bw://github"
                              << "session-key"
                              << "bw secret" << QString();
        QTest::newRow("item named like an option stays an item")
            << "bw://--raw"
            << "session-key"
            << "an item named like an option" << QString();
        QTest::newRow("unknown item") << "bw://nothing"
                                      << "session-key" << QString() << "Not found.\n";
        // Any session that is given gets passed on; bw itself decides whether it still holds, and
        // its message is reported.
        QTest::newRow("stale session") << "bw://github"
                                       << "old-key" << QString() << "Vault is locked.\n";
    }

    void readsThroughBitwarden()
    {
        QFETCH(QString, reference);
        QFETCH(QString, session);
        QFETCH(QString, secret);
        QFETCH(QString, failure);
        QCOMPARE(await(Secrets::read(reference, session)),
                 failure.isEmpty() ? secret : failed(failure));
        // Proves that bw leaves its mark, also in the failing rows. Without this, the missing mark
        // in the next test would prove nothing.
        QVERIFY(QFile::exists(bwMark()));
    }

    void bitwardenWithoutSessionRunsNothing()
    {
        QCOMPARE(await(Secrets::read(QStringLiteral("bw://github"), std::nullopt)),
                 failed(QStringLiteral("Bitwarden is locked.")));
        QVERIFY(!QFile::exists(bwMark()));
    }

    void unlocksBitwarden_data()
    {
        QTest::addColumn<QString>("masterPassword");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("failure");
        QTest::newRow("right") << "correct horse"
                               << "session-key" << QString();
        QTest::newRow("wrong") << "battery staple" << QString() << "Invalid master password.\n";
        // The password travels in BW_PASSWORD and not as an argument, so bw sees a wrong password
        // and not an option.
        QTest::newRow("looks like an option")
            << "--raw" << QString() << "Invalid master password.\n";
    }

    void unlocksBitwarden()
    {
        QFETCH(QString, masterPassword);
        QFETCH(QString, session);
        QFETCH(QString, failure);
        // This constructor copies the characters. A plain copy would share the buffer, and
        // overwriting that in place would change both strings, so the comparison below would
        // notice nothing.
        const QString given(masterPassword.constData(), masterPassword.size()); // not shared
        QCOMPARE(await(Secrets::bitwardenUnlock(masterPassword)),
                 failure.isEmpty() ? session : failed(failure));
        // The unlock overwrites its own copy of the password, never the caller's.
        QCOMPARE(masterPassword, given);
        // The master password never stays behind in the application's own environment.
        QVERIFY(!qEnvironmentVariableIsSet("BW_PASSWORD"));
    }

    void unreachableKeyring()
    {
        // No Secret Service to reach: the keyring's own message, at once.
        const std::optional<QByteArray> bus =
            qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")
                ? std::optional(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
                : std::nullopt;
        // The socket's path lies in a folder that has no such file, which gives the "No such file
        // or directory" expected below.
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                "unix:path=" + QFile::encodeName(m_empty.path()) + "/no-bus");
        const QString outcome = await(Secrets::read(QStringLiteral("keychain://x"), std::nullopt));
        // Restored before the comparison, which returns on failure. The optional tells an unset
        // variable from an empty one, so an unset one is unset again.
        if (bus)
            qputenv("DBUS_SESSION_BUS_ADDRESS", *bus);
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QCOMPARE(outcome, failed(QStringLiteral("Could not connect: No such file or directory")));
    }

    // A prompt contains a known word in any letter case and ends in a colon once spaces are
    // trimmed. A shell or program sign (>, #, $ or %) before the word rules the line out, since it
    // then looks like a command line.
    void isPasswordPrompt_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("prompt");
        QTest::newRow("plain") << "Password:" << true;
        QTest::newRow("upper case, spaces around") << "   PASSWORD:   " << true;
        // Trimming covers Unicode spaces too, here U+00A0 and U+3000, but not the line feed in
        // "line break not trimmed".
        QTest::newRow("tab and no-break space trimmed") << "\tPassword:\u00a0\u3000" << true;
        QTest::newRow("sudo") << "[sudo] password for alice:" << true;
        QTest::newRow("ssh, trailing space") << "alice@example.com's password: " << true;
        QTest::newRow("key passphrase")
            << "Enter passphrase for key '/home/alice/.ssh/id_ed25519':" << true;
        QTest::newRow("Dutch") << "Wachtwoord:" << true;
        QTest::newRow("comma before the word") << "login as root, password:" << true;
        QTest::newRow("plural") << "passwords:" << true;
        // The word may be part of a longer one, so no word boundary is required.
        QTest::newRow("inside a word") << "oldpassword:" << true;
        QTest::newRow("no colon") << "Password" << false;
        QTest::newRow("typed after the colon") << "Password: typed" << false;
        // Dutch "Wachtwoord" is known but German "Passwort" is not, so each language's word has to
        // be listed.
        QTest::newRow("German") << "Passwort:" << false;
        QTest::newRow("program prompt") << "mysql> password:" << false;
        QTest::newRow("root prompt first") << "# password:" << false;
        QTest::newRow("shell prompt first") << "$ sudo ls; password:" << false;
        QTest::newRow("echo at a shell") << "~$ echo password:" << false;
        QTest::newRow("zsh prompt first") << "alice% password:" << false;
        // The $ comes after the word here, so it does not rule the line out.
        QTest::newRow("sign after the word") << "password for a$ b:" << true;
        QTest::newRow("line break not trimmed") << "Password:\n" << false;
        QTest::newRow("no word") << "login:" << false;
        QTest::newRow("empty") << "" << false;
    }

    void isPasswordPrompt()
    {
        QFETCH(QString, line);
        QFETCH(bool, prompt);
        QCOMPARE(Secrets::isPasswordPrompt(line), prompt);
    }
};

QTEST_GUILESS_MAIN(TestSecrets)
#include "tst_secrets.moc"
