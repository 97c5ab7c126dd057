#pragma once

#include "AwaitTask.h"
#include "BrowserSockets.h"
#include "SshdFixture.h"
#include "TempSettings.h"
#include "TransfersOf.h"
#include "files/FileBrowser.h"
#include "files/FileTransfers.h"
#include "platform/Defaults.h"
#include "platform/OpenSSH.h"
#include "platform/Shell.h"

#include <QTest>
#include <memory>
#include <utility>

// The common ground of the file panel tests on the fixture's sshd: the server, the browsers'
// sockets, fresh settings for each test, the server list's browser, and the test's own folder
// on the server, made afresh before each test.
class PanelOnSshd {
protected:
    // services: what the browsers of the test are made with (see BrowserSockets).
    explicit PanelOnSshd(BrowserServices services = {}) : m_sockets(std::move(services)) {}

    SshdFixture m_sshd;
    BrowserSockets m_sockets;
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<FileBrowser> m_browser;
    QString m_work;

    Defaults &settings() { return m_settings->defaults(); }

    // For initTestCase(): the server started; the test's folder is folder below its work folder.
    void startServer(const QString &folder)
    {
        QVERIFY(m_sockets.isValid());
        QVERIFY2(m_sshd.start(), qPrintable(m_sshd.error()));
        m_work = m_sshd.workDir() + QLatin1Char('/') + folder;
    }

    // For init(): fresh settings, the server running again (a case may have stopped it), its
    // programs in use and no password asked.
    void freshSettings()
    {
        m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults);
        if (!m_sshd.port())
            QVERIFY2(m_sshd.start(), qPrintable(m_sshd.error()));
        m_sshd.usePrograms();
        OpenSSH::setAskpass(QStringLiteral("/bin/false"));
    }

    // Runs script as the test user on the server, with %1 standing for the test's folder; the
    // test fails when it fails.
    void madeOnServer(const QString &script)
    {
        QCOMPARE(m_sshd.asTestUser(script.arg(Shell::quoted(m_work))).exitCode, 0);
    }

    // Waits until the browser's transfers have all ended; false when one failed.
    static bool transfersEnded(FileBrowser &browser)
    {
        if (!QTest::qWaitFor([&] { return transfersOf(browser).status().pending == 0; },
                             QuillmereTryMs))
            return false;
        return !transfersOf(browser).status().failure;
    }

    // For cleanup(), after what the test made over the browser: the browser closed, then the
    // settings let go.
    void dropBrowser()
    {
        closeBrowser(m_browser);
        m_settings.reset();
    }
};
