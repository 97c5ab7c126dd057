#pragma once

#include "PanelOnSshd.h"
#include "files/ListPair.h"
#include "files/LocalBrowser.h"
#include "panel/FilePanelState.h"
#include "panel/PanelInputs.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <utility>
#include <vector>

// The common ground of the tests of a file panel's state (no widgets) on the fixture's sshd:
// that of PanelOnSshd, a temporary local folder for each test with a local list in it paired
// with the server list, and the panel states a test makes over them.
class PanelStatesOnSshd : protected PanelOnSshd {
protected:
    std::unique_ptr<QTemporaryDir> m_localRoot;
    std::unique_ptr<ListPair> m_pair;
    std::unique_ptr<LocalBrowser> m_local;
    std::vector<std::unique_ptr<FilePanelState>> m_panels;

    // A path below the test's folder on the server, and below the local folder; an empty name
    // stands for the folder itself.
    QString remote(const QString &name) const
    {
        return name.isEmpty() ? m_work : m_work + QLatin1Char('/') + name;
    }
    QString localPath(const QString &name) const
    {
        return name.isEmpty() ? m_localRoot->path() : m_localRoot->filePath(name);
    }

    // For init(), before the local files are made: a new, empty local folder.
    void freshLocalRoot()
    {
        m_localRoot = std::make_unique<QTemporaryDir>();
        QVERIFY(m_localRoot->isValid());
    }

    // For init(), once both sides hold their files: the server list logged in and showing
    // serverFolder, the local list asked for localFolder (names below the test's folders), and
    // a new pair for them.
    void startLists(const QString &serverFolder, const QString &localFolder)
    {
        m_pair = std::make_unique<ListPair>();
        m_browser = m_sockets.started(m_sshd, settings(), remote(serverFolder));
        m_local = std::make_unique<LocalBrowser>(localPath(localFolder), settings());
        QCOMPARE(m_browser->path(), remote(serverFolder));
    }

    // A panel state over the local list and the pair, with what inputs say besides; it lives
    // until the test's cleanup.
    FilePanelState &addPanel(PanelInputs inputs)
    {
        inputs.local = m_local.get();
        inputs.pair = m_pair.get();
        m_panels.push_back(std::make_unique<FilePanelState>(std::move(inputs), settings()));
        return *m_panels.back();
    }

    // For cleanup(): the panel states, the pair and the local side let go, then what
    // PanelOnSshd::dropBrowser() lets go.
    void dropLists()
    {
        m_panels.clear();
        m_pair.reset();
        m_local.reset();
        m_localRoot.reset();
        dropBrowser();
    }
};
