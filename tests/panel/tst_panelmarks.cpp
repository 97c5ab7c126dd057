#include "AwaitTask.h"
#include "BrowserSockets.h"
#include "BusyPool.h"
#include "PanelStatesOnSshd.h"
#include "files/FilesSettings.h"
#include "panel/FilePanelState.h"
#include "panel/PanelCoupling.h"
#include "panel/PanelMarks.h"
#include "platform/Defaults.h"
#include "platform/Shell.h"
#include "remote/ReadingPool.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using Mark = ListCompare::Mark;
using Marks = ListCompare::Marks;

namespace {

// One moment for every file that is not meant to differ, another days later: the server lists
// dates this old by the day only.
constexpr qint64 Then = 1577934240; // 2020-01-02 03:04 UTC
constexpr qint64 DaysLater = Then + 3 * 86400;

bool writeLocal(const QString &path, const QByteArray &content, qint64 modified)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    if (!file.open(QIODevice::ReadWrite))
        return false;
    return file.setFileTime(QDateTime::fromSecsSinceEpoch(modified),
                            QFileDevice::FileModificationTime);
}

// The marks as "name: mark" in name order, readable when a comparison fails.
QString shown(const Marks &marks)
{
    QStringList lines;
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        const char *mark = it.value() == Mark::Only    ? "only"
                           : it.value() == Mark::Newer ? "newer"
                                                       : "differs";
        lines.append(it.key() + QStringLiteral(": ") + QLatin1String(mark));
    }
    lines.sort();
    return lines.join(QStringLiteral(", "));
}

} // namespace

// The compare marks of a file panel, on the fixture's sshd and a temporary local folder: with
// "filesCompare" on, rows only in one list, newer in one or of another size are marked; the
// marks go while the server list loads or logs in and while a folder change is being followed,
// and come back; beside a second server each panel marks only its own server list; a set
// computed for lists that changed meanwhile never lands.
class TestPanelMarks : public QObject, protected PanelStatesOnSshd {
    Q_OBJECT
    std::unique_ptr<FileBrowser> m_second;

    FilePanelState &panel(FileBrowser *browser, bool showLocal, FileBrowser *beside)
    {
        PanelInputs inputs;
        inputs.browser = browser;
        inputs.showLocal = showLocal;
        inputs.beside = beside;
        return addPanel(std::move(inputs));
    }

    // The marks of www against site.
    static Marks serverExpected()
    {
        return {{QStringLiteral("newer.txt"), Mark::Newer},
                {QStringLiteral("differs.txt"), Mark::Differs},
                {QStringLiteral("server-only.txt"), Mark::Only}};
    }
    static Marks localExpected()
    {
        return {{QStringLiteral("differs.txt"), Mark::Differs},
                {QStringLiteral("local-only.txt"), Mark::Only}};
    }

private Q_SLOTS:
    void initTestCase() { startServer(QStringLiteral("marks")); }

    void init()
    {
        freshSettings();
        // www and its mirror differ from the local site the same way: newer.txt is days newer
        // on the server, differs.txt is larger there, and each side has a file of its own.
        const QString script =
            QStringLiteral(
                "rm -rf %1 && mkdir -p %1/www/sub && cd %1/www && printf abc > same.txt && "
                "printf abc > newer.txt && printf abcde > differs.txt && printf x > "
                "server-only.txt && printf abc > sub/same.txt && printf x > sub/only.txt && "
                "touch -d @%2 same.txt differs.txt server-only.txt sub sub/* && "
                "touch -d @%3 newer.txt && cd .. && mkdir mirror && cp -pR www/. mirror/ && "
                "rm mirror/server-only.txt && printf x > mirror/mirror-only.txt && "
                "touch -d @%2 mirror/newer.txt mirror/mirror-only.txt")
                .arg(Shell::quoted(m_work))
                .arg(Then)
                .arg(DaysLater);
        QCOMPARE(m_sshd.asTestUser(script).exitCode, 0);
        freshLocalRoot();
        QVERIFY(QDir(m_localRoot->path()).mkpath(QStringLiteral("site/sub")));
        QVERIFY(writeLocal(localPath(QStringLiteral("site/same.txt")), "abc", Then));
        QVERIFY(writeLocal(localPath(QStringLiteral("site/newer.txt")), "abc", Then));
        QVERIFY(writeLocal(localPath(QStringLiteral("site/differs.txt")), "abc", Then));
        QVERIFY(writeLocal(localPath(QStringLiteral("site/local-only.txt")), "x", Then));
        QVERIFY(writeLocal(localPath(QStringLiteral("site/sub/same.txt")), "abc", Then));
        startLists(QStringLiteral("www"), QStringLiteral("site"));
        QTRY_COMPARE(m_local->files().size(), 5);
    }

    void cleanup()
    {
        m_panels.clear();
        closeBrowser(m_second);
        dropLists();
    }

    // The marks follow "filesCompare": none while it is off, both lists' while it is on; a
    // local list that is not shown ("filesLocal" off, or naming no known place) has none.
    void marksOfBothLists_data()
    {
        QTest::addColumn<QString>("placement");
        QTest::addColumn<bool>("marked");
        QTest::newRow("beside") << "side" << true;
        QTest::newRow("above") << "above" << true;
        QTest::newRow("off") << "off" << false;
        QTest::newRow("unknown placement") << "below" << false;
    }

    void marksOfBothLists()
    {
        QFETCH(QString, placement);
        QFETCH(bool, marked);
        settings().set(QStringLiteral("filesLocal"), placement);
        FilePanelState &state = panel(m_browser.get(), true, nullptr);
        PanelMarks &marks = state.marks();
        QTRY_VERIFY(!marks.isComputing());
        QVERIFY(!marks.compareInput());
        QVERIFY(marks.serverMarks().isEmpty());

        QSignalSpy changes(&marks, &PanelMarks::marksChanged);
        settings().set(Settings::FilesCompare, true);
        QCOMPARE(marks.compareInput().has_value(), marked);
        if (!marked) {
            QTRY_VERIFY(!marks.isComputing());
            QVERIFY(marks.serverMarks().isEmpty());
            QVERIFY(marks.localMarks().isEmpty());
            QCOMPARE(changes.size(), 0);
            return;
        }
        QTRY_COMPARE(shown(marks.serverMarks()), shown(serverExpected()));
        QCOMPARE(shown(marks.localMarks()), shown(localExpected()));
        // Both sets land in one change.
        QCOMPARE(changes.size(), 1);

        settings().set(Settings::FilesCompare, false);
        QTRY_VERIFY(marks.serverMarks().isEmpty());
        QVERIFY(marks.localMarks().isEmpty());
        QCOMPARE(changes.size(), 2);
    }

    // Marks go while the server list loads or logs in again, and come back once it is ready.
    void goneWhileServerBusy_data()
    {
        QTest::addColumn<bool>("login");
        QTest::newRow("loading the folder again") << false;
        QTest::newRow("logging in again") << true;
    }

    void goneWhileServerBusy()
    {
        QFETCH(bool, login);
        settings().set(Settings::FilesCompare, true);
        FilePanelState &state = panel(m_browser.get(), true, nullptr);
        PanelMarks &marks = state.marks();
        QTRY_COMPARE(shown(marks.serverMarks()), shown(serverExpected()));

        QList<bool> present;
        connect(&marks, &PanelMarks::marksChanged, this,
                [&] { present.append(!marks.serverMarks().isEmpty()); });
        const QString www = remote(QStringLiteral("www"));
        QCoro::Task<void> busy =
            login ? m_browser->start([www]() -> std::optional<QString> { return www; })
                  : [](FileBrowser *browser, QString folder) -> QCoro::Task<void> {
            co_await browser->open(folder, false, true);
        }(m_browser.get(), www);
        QVERIFY(login ? m_browser->status() != FileBrowser::Status::ready() : m_browser->loading());
        QVERIFY(!marks.compareInput());
        QTRY_VERIFY(marks.serverMarks().isEmpty());
        QVERIFY(marks.localMarks().isEmpty());
        awaitTask(std::move(busy));
        QCOMPARE(m_browser->status(), FileBrowser::Status::ready());
        QTRY_COMPARE(shown(marks.serverMarks()), shown(serverExpected()));
        QCOMPARE(shown(marks.localMarks()), shown(localExpected()));
        QCOMPARE(present, (QList<bool>{false, true}));
    }

    // While the local list is still following the server list into another folder, the two
    // lists show unrelated folders: no marks until it has arrived.
    void goneWhileFollowing()
    {
        settings().set(Settings::FilesCompare, true);
        FilePanelState &state = panel(m_browser.get(), true, nullptr);
        PanelMarks &marks = state.marks();
        state.coupling().toggleTogether();
        QVERIFY(state.coupling().together());
        QTRY_COMPARE(shown(marks.serverMarks()), shown(serverExpected()));
        {
            BusyPool held(localFilesPool());
            QVERIFY(awaitTask(m_browser->open(remote(QStringLiteral("www/sub")), false, true)) ==
                    true);
            QVERIFY(!m_browser->loading());
            QVERIFY(!m_pair->sent().isEmpty());
            QVERIFY(!marks.compareInput());
            QTRY_VERIFY(!marks.isComputing());
            QVERIFY(marks.serverMarks().isEmpty());
            QVERIFY(marks.localMarks().isEmpty());
        }
        QTRY_COMPARE(m_local->folder(), localPath(QStringLiteral("site/sub")));
        QTRY_COMPARE(shown(marks.serverMarks()), QStringLiteral("only.txt: only"));
        QVERIFY(marks.localMarks().isEmpty());
        QVERIFY(m_pair->sent().isEmpty());
    }

    // Two servers side by side: each panel marks its own server list against the other, and
    // leaves the other's marks to the other's panel.
    void secondServerBeside()
    {
        settings().set(Settings::FilesCompare, true);
        m_second = m_sockets.started(m_sshd, settings(), remote(QStringLiteral("mirror")));
        FilePanelState &first = panel(m_browser.get(), false, m_second.get());
        FilePanelState &second = panel(m_second.get(), false, m_browser.get());
        QTRY_COMPARE(shown(first.marks().serverMarks()),
                     QStringLiteral("newer.txt: newer, server-only.txt: only"));
        QTRY_COMPARE(shown(second.marks().serverMarks()), QStringLiteral("mirror-only.txt: only"));
        QVERIFY(first.marks().localMarks().isEmpty());
        QVERIFY(second.marks().localMarks().isEmpty());

        // While the second server loads, neither panel has marks.
        QCoro::Task<std::optional<bool>> loading =
            m_second->open(remote(QStringLiteral("mirror")), false, true);
        QVERIFY(!first.marks().compareInput());
        QVERIFY(!second.marks().compareInput());
        QTRY_VERIFY(first.marks().serverMarks().isEmpty());
        QTRY_VERIFY(second.marks().serverMarks().isEmpty());
        QVERIFY(awaitTask(std::move(loading)) == true);
        QTRY_COMPARE(first.marks().serverMarks().size(), 2);
        QTRY_COMPARE(second.marks().serverMarks().size(), 1);
    }

    // A set computed from lists that changed before it was done is dropped: only the set of
    // the latest input lands, in one change.
    void onlyTheLatestSetLands()
    {
        settings().set(Settings::FilesCompare, true);
        FilePanelState &state = panel(m_browser.get(), true, nullptr);
        PanelMarks &marks = state.marks();
        QTRY_COMPARE(shown(marks.serverMarks()), shown(serverExpected()));
        const std::optional<PanelMarks::CompareInput> now = marks.compareInput();
        QVERIFY(now);
        // The same lists a moment later: the local differs.txt is gone.
        PanelMarks::CompareInput later = *now;
        later.other.removeIf(
            [](const RemoteFile &row) { return row.name == QLatin1String("differs.txt"); });
        QCOMPARE(later.other.size(), now->other.size() - 1);
        // And before: no local files at all.
        PanelMarks::CompareInput before = *now;
        before.other.clear();

        QSignalSpy changes(&marks, &PanelMarks::marksChanged);
        {
            BusyPool held(readingPool());
            marks.updateMarks(before);
            marks.updateMarks(later);
            QVERIFY(marks.isComputing());
            QCOMPARE(shown(marks.serverMarks()), shown(serverExpected()));
        }
        QTRY_VERIFY(!marks.isComputing());
        // Both computations are over and their sets delivered.
        readingPool().waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(changes.size(), 1);
        QCOMPARE(shown(marks.serverMarks()),
                 QStringLiteral("differs.txt: only, newer.txt: newer, server-only.txt: only"));
        QCOMPARE(shown(marks.localMarks()), QStringLiteral("local-only.txt: only"));
    }

    // Lists listed again with the same rows give the same marks: no change, the sets shown
    // stay as they are; a list that differs then changes them.
    void sameMarksAgain()
    {
        settings().set(Settings::FilesCompare, true);
        FilePanelState &state = panel(m_browser.get(), true, nullptr);
        PanelMarks &marks = state.marks();
        QTRY_COMPARE(shown(marks.serverMarks()), shown(serverExpected()));
        QTRY_VERIFY(!marks.isComputing());
        const ListCompare::Marks server = marks.serverMarks();
        std::optional<PanelMarks::CompareInput> again = marks.compareInput();
        QVERIFY(again);
        // Rows equal to the listed ones, not shared with them.
        again->files = QList<RemoteFile>(again->files.cbegin(), again->files.cend());
        QSignalSpy changes(&marks, &PanelMarks::marksChanged);
        marks.updateMarks(again);
        QTRY_VERIFY(!marks.isComputing());
        QCoreApplication::processEvents();
        QCOMPARE(changes.size(), 0);
        QVERIFY(marks.serverMarks().isSharedWith(server));

        again->other.removeIf(
            [](const RemoteFile &row) { return row.name == QLatin1String("differs.txt"); });
        marks.updateMarks(again);
        QTRY_COMPARE(changes.size(), 1);
        QCOMPARE(shown(marks.serverMarks()),
                 QStringLiteral("differs.txt: only, newer.txt: newer, server-only.txt: only"));
    }
};

QTEST_GUILESS_MAIN(TestPanelMarks)
#include "tst_panelmarks.moc"
