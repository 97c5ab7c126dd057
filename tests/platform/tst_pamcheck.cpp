#include "AwaitTask.h"
#include "MemoryScan.h"
#include "SshdFixture.h"
#include "platform/PamCheck.h"

#include <QCoroTask>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <optional>
#include <pwd.h>
#include <unistd.h>

// The login password check, against the dedicated test user and its known password.
class TestPamCheck : public QObject {
    Q_OBJECT
private:
    // What the check said: "passed", or the refusal's code and message; "changed the
    // password" when the check changed the caller's copy of it (it may overwrite only its own).
    static QString check(const QString &user, const QString &password)
    {
        const QByteArray bytes = password.toUtf8();
        QString outcome = QStringLiteral("passed");
        try {
            awaitTask(PamCheck::authenticate(user, bytes));
        } catch (const SecurityFailure &failure) {
            outcome = QStringLiteral("%1: %2").arg(int(failure.code())).arg(failure.message());
        }
        return bytes == password.toUtf8() ? outcome : QStringLiteral("changed the password");
    }

    static QString refused(const QString &message)
    {
        return QStringLiteral("%1: %2").arg(int(SecurityFailure::Code::Refused)).arg(message);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Checking another user's password takes root (PAM's helper refuses it otherwise).
        if (::geteuid() != 0)
            QFAIL("The PAM check of the test user needs root: run the tests through "
                  "scripts/test.sh.");
        if (!::getpwnam(SshdFixture::testUser().toLocal8Bit().constData()))
            QFAIL(qPrintable(QStringLiteral("The test user %1 is missing: run "
                                            "scripts/test-user.sh as root.")
                                 .arg(SshdFixture::testUser())));
        QVERIFY(QFile::exists(QStringLiteral("/etc/pam.d/") + PamCheck::service()));
    }

    void currentUser() { QCOMPARE(PamCheck::currentUser(), QStringLiteral("root")); }

    void rightPassword()
    {
        QCOMPARE(check(SshdFixture::testUser(), SshdFixture::testPassword()),
                 QStringLiteral("passed"));
    }

    void wrongPasswordWhileTheCallerRuns()
    {
        // PAM waits a few seconds after a wrong password; the caller's events go on meanwhile.
        int ticks = 0;
        QTimer timer;
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
        timer.start();
        QCOMPARE(check(SshdFixture::testUser(), SshdFixture::testPassword() + QLatin1Char('x')),
                 refused(QStringLiteral("Authentication failure")));
        QVERIFY2(ticks > 10, qPrintable(QString::number(ticks)));
    }

    // The password given to the check is overwritten when the check ends: nothing of it is
    // left in this process's memory for a core file or a debugger to find.
    void passwordLeavesNoCopy()
    {
        const QByteArray masked = MemoryScan::maskedSecret();
        QByteArray password = MemoryScan::unmask(masked);
        QVERIFY(MemoryScan::holds(masked)); // the scan finds a password that is there
        try {
            awaitTask(PamCheck::authenticate(SshdFixture::testUser(), std::move(password)));
            QFAIL("a random password passed");
        } catch (const SecurityFailure &failure) {
            QCOMPARE(failure.code(), SecurityFailure::Code::Refused);
        }
        QVERIFY(!MemoryScan::holds(masked));
    }
};

QTEST_GUILESS_MAIN(TestPamCheck)
#include "tst_pamcheck.moc"
