#pragma once

#include "ProcessRun.h"
#include "RemoteScript.h"
#include "SshdFixture.h"
#include "TempSettings.h"
#include "model/Host.h"
#include "platform/Defaults.h"
#include "platform/OpenSSH.h"
#include "platform/RuntimeDir.h"
#include "platform/Shell.h"
#include "remote/RemoteText.h"
#include "remote/SFTPConnection.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <pwd.h>

// The common ground of the tests of changes on the server: a real sshd, a fresh test folder
// on it for each test, and readers of what is on the server and of the sftp batches that the
// fixture's wrapper kept.
class ServerFolderFixture {
protected:
    SshdFixture m_sshd;
    std::unique_ptr<TempSettings> m_settings;
    QString m_work;
    QString m_uid;
    QString m_gid;

    // Runs a script in the test's folder on the server; its output.
    QByteArray remote(const QString &script) const { return runInFolder(m_sshd, m_work, script); }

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

    // A batch path as a batch quotes a plain one.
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

    // The batches that moved files, oldest first: those that begin with the meter's line, and
    // the sessions of a run spread over several that draw no meter (only the first does).
    QList<QStringList> transferBatches() const
    {
        static const QRegularExpression moving(QStringLiteral("^-?(get|put) "));
        QList<QStringList> found;
        for (const QStringList &batch : m_sshd.batches(RemoteText::decode)) {
            if (batch.value(0) == QLatin1String("progress") || !batch.filter(moving).isEmpty())
                found.append(batch);
        }
        return found;
    }

    // The sftp lines that fetched something.
    QStringList getLines() const { return m_sshd.getLines(RemoteText::decode); }

    // The batches that hold a line starting with the word.
    QList<QStringList> batchesWith(const QString &word) const
    {
        QList<QStringList> found;
        for (const QStringList &batch : m_sshd.batches(RemoteText::decode)) {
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

    // For initTestCase(): starts the server and learns the test user's ids.
    void startServer()
    {
        QVERIFY2(m_sshd.start(), qPrintable(m_sshd.error()));
        m_work = m_sshd.workDir() + QStringLiteral("/changes");
        const struct passwd *account = SshdFixture::testAccount();
        QVERIFY2(account, "The test user is missing: run scripts/test.sh.");
        m_uid = QString::number(account->pw_uid);
        m_gid = QString::number(account->pw_gid);
    }

    // For init(): fresh settings, an empty test folder, and no transfer held.
    void resetWork()
    {
        m_sshd.gate().open();
        m_sshd.usePrograms();
        OpenSSH::setAskpass(QStringLiteral("/bin/false"));
        m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults);
        const QString failed = m_sshd.emptyFolder(m_work);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
};
