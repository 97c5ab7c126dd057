#pragma once

#include "AwaitTask.h"
#include "BrowserSockets.h"
#include "ServerFolderFixture.h"
#include "files/FileBrowser.h"

#include <QTest>
#include <memory>
#include <optional>
#include <utility>

// The common ground of the tests of changes on the server through the remote browser: that of
// ServerFolderFixture, the browsers' sockets, a browser started at the test's folder and its
// rows by name.
class RemoteChangesFixture : protected ServerFolderFixture {
protected:
    // services: what the browsers of the test are made with (see BrowserSockets).
    explicit RemoteChangesFixture(BrowserServices services = {}) : m_sockets(std::move(services)) {}

    BrowserSockets m_sockets;

    std::unique_ptr<FileBrowser> browser(const SshdFixture &sshd)
    {
        return m_sockets.browser(sshd, m_settings->defaults());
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

    // For initTestCase(): starts the server and learns the test user's ids.
    void startServer()
    {
        QVERIFY(m_sockets.isValid());
        ServerFolderFixture::startServer();
    }
};
