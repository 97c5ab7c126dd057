#pragma once

#include "BrowserSockets.h"
#include "ProcessRun.h"
#include "SshdFixture.h"
#include "TempSettings.h"
#include "files/FileBrowser.h"
#include "platform/Defaults.h"
#include "platform/OpenSSH.h"
#include "platform/Shell.h"

#include <QTest>
#include <memory>
#include <optional>

// The common ground of the tests of the remote file browser on the fixture's sshd: the server,
// the browsers' sockets, fresh settings and an empty folder of the test's own on the server
// for each test, scripts run there, and a listing's row by name.
class BrowserFixture {
protected:
    SshdFixture m_sshd;
    BrowserSockets m_sockets;
    std::unique_ptr<TempSettings> m_settings;
    // The test's own folder on the server, emptied before each test.
    QString m_work;

    std::unique_ptr<FileBrowser> browser(const SshdFixture &sshd)
    {
        return m_sockets.browser(sshd, m_settings->defaults());
    }

    // Runs a script in folder (the test's own by default) on the server; bytes of names are
    // written by printf's octal escapes.
    bool remote(const QString &script, const QString &folder = {}) const
    {
        const QString in = folder.isEmpty() ? m_work : folder;
        const ProcessRun run = m_sshd.asTestUser(QStringLiteral("cd ") + Shell::quoted(in) +
                                                 QStringLiteral(" && ") + script);
        if (run.exitCode != 0)
            qWarning("remote script failed: %s", run.err.constData());
        return run.exitCode == 0;
    }

    static std::optional<RemoteFile> row(const QList<RemoteFile> &rows, const QString &name)
    {
        for (const RemoteFile &row : rows) {
            if (row.name == name)
                return row;
        }
        return std::nullopt;
    }

    // For initTestCase(): the server started; the test's folder is folder below its work folder.
    void startServer(const QString &folder)
    {
        QVERIFY(m_sockets.isValid());
        QVERIFY2(m_sshd.start(), qPrintable(m_sshd.error()));
        m_work = m_sshd.workDir() + QLatin1Char('/') + folder;
    }

    // For init(): the server's programs in use, no password asked, fresh settings and the
    // test's folder empty.
    void emptyWork()
    {
        m_sshd.usePrograms();
        OpenSSH::setAskpass(QStringLiteral("/bin/false"));
        m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults);
        const QString failed = m_sshd.emptyFolder(m_work);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
};
