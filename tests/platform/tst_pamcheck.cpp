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
#include <security/pam_appl.h>
#include <unistd.h>

// The login password check, against the dedicated test user and its known password.
class TestPamCheck : public QObject {
    Q_OBJECT
private:
    // PAM's return code of the check, PAM_SUCCESS when it passed; -1 when the check changed
    // the caller's copy of the password (it may overwrite only its own).
    static int check(const QString &user, const QString &password, QString *message = nullptr)
    {
        const QByteArray bytes = password.toUtf8();
        int code = PAM_SUCCESS;
        try {
            awaitTask(PamCheck::authenticate(user, bytes));
        } catch (const PamCheck::Failure &failure) {
            if (message)
                *message = failure.message();
            code = failure.code();
        }
        return bytes == password.toUtf8() ? code : -1;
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
        QCOMPARE(check(SshdFixture::testUser(), SshdFixture::testPassword()), PAM_SUCCESS);
    }

    void wrongPasswordWhileTheCallerRuns()
    {
        // PAM waits a few seconds after a wrong password; the caller's events go on meanwhile.
        int ticks = 0;
        QTimer timer;
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
        timer.start();
        QString message;
        QCOMPARE(check(SshdFixture::testUser(), SshdFixture::testPassword() + QLatin1Char('x'),
                       &message),
                 PAM_AUTH_ERR);
        QCOMPARE(message, QStringLiteral("Authentication failure"));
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
        } catch (const PamCheck::Failure &failure) {
            QCOMPARE(failure.code(), PAM_AUTH_ERR);
        }
        QVERIFY(!MemoryScan::holds(masked));
    }
};

QTEST_GUILESS_MAIN(TestPamCheck)
#include "tst_pamcheck.moc"
