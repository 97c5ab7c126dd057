#pragma once

#include "AwaitTask.h"
#include "SshdFixture.h"
#include "files/FileBrowser.h"

#include <QTemporaryDir>
#include <memory>

class Defaults;

// Remote file browsers for tests, each on a control socket of its own (so that no two share an
// ssh master), all in one short temporary folder: a socket's path has little room.
class BrowserSockets {
public:
    bool isValid() const { return m_dir.isValid(); }

    // A socket path not used before.
    QString next() { return m_dir.filePath(QStringLiteral("s%1").arg(++m_count)); }

    // A new browser of host on a socket of its own.
    std::unique_ptr<FileBrowser> browser(const Host &host, const Defaults &settings)
    {
        return std::make_unique<FileBrowser>(host, next(), settings);
    }
    // A new browser of the sshd's server, logged in to as its test user.
    std::unique_ptr<FileBrowser> browser(const SshdFixture &sshd, const Defaults &settings)
    {
        return browser(sshd.server(QStringLiteral("Fixture")), settings);
    }

    // The same browsers, logged in and showing folder (as far as the login and the listing
    // went: a test checks what it needs).
    std::unique_ptr<FileBrowser> started(const Host &host, const Defaults &settings,
                                         const QString &folder)
    {
        auto made = browser(host, settings);
        awaitTask(made->start([folder]() -> std::optional<QString> { return folder; }));
        return made;
    }
    std::unique_ptr<FileBrowser> started(const SshdFixture &sshd, const Defaults &settings,
                                         const QString &folder)
    {
        return started(sshd.server(QStringLiteral("Fixture")), settings, folder);
    }

private:
    QTemporaryDir m_dir{QStringLiteral("/tmp/qm-fb-XXXXXX")};
    int m_count = 0;
};
