/*
 * Runs the synchronize sheet against small trees written as text and checks what a user would see
 * and what plan comes out. A test makes the local side as real files in a temporary folder and
 * passes the server side as a scan coroutine, which returns a given tree, fails, or waits on a
 * Gate. Helpers then find the sheet's widgets by object name, click them, and wait for the
 * comparison to have a plan. Plans handed over by the sheet are collected in m_runs instead of
 * being carried out. Settings and folder are new for each test and data row, so a direction stored
 * by one sheet can't reach the next test.
 */
#include "AwaitTask.h"
#include "SyncTrees.h"
#include "TempSettings.h"
#include "files/FilesSettings.h"
#include "kit/AppLanguage.h"
#include "kit/ui/ClampedLabel.h"
#include "platform/Cancellation.h"
#include "platform/Defaults.h"
#include "remote/LocalPaths.h"
#include "remote/RemoteFailure.h"
#include "sync/SyncComparison.h"
#include "sync/SyncSettings.h"
#include "sync/SyncSummaryModel.h"
#include "sync/ui/SyncSheet.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QCoroSignal>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// The tree comes by value, so the coroutine keeps its own copy and doesn't depend on the lambda
// that called it. It never waits: the path and the cancellation are ignored.
QCoro::Task<SyncTree> fixedTree(SyncTree tree, QString, const Cancellation *)
{
    co_return tree;
}

QCoro::Task<SyncTree> failingScan(QString message, QString, const Cancellation *)
{
    throw RemoteFailure(message);
    // Never reached, but it makes this function a coroutine. Without it the exception would leave
    // the call itself instead of being kept in the task and thrown where the task is awaited.
    co_return {};
}

// A server scan that runs until it is cancelled, and then ends only when the test lets it.
class Gate : public QObject {
    Q_OBJECT
public:
    // The server folder the scan was asked for, kept so that a test can compare it with the
    // request's.
    QString below;
    // The three flags turn true in this order as gatedScan moves on, and none is ever set back, so
    // a Gate serves one scan.
    bool started = false;
    bool cancelled = false;
    bool ended = false;

Q_SIGNALS:
    // Has an effect only while gatedScan waits for it; an earlier emission is lost. The tests
    // therefore wait for cancelled first, which is set just before that wait.
    void release();
};

// The gate has to outlive the scan, which writes to it after each wait. The tests declare it
// before the sheet, so it is destroyed after the sheet.
QCoro::Task<SyncTree> gatedScan(QPointer<Gate> gate, QString below,
                                const Cancellation *cancellation)
{
    gate->below = below;
    gate->started = true;
    // A cancellation that came before this point has already sent its signal, and waiting for it
    // then would never end.
    if (!cancellation->isCancelled())
        co_await qCoro(cancellation, &Cancellation::cancelled);
    gate->cancelled = true;
    // From here on the scan uses only the gate, no longer the cancellation, so a test may destroy
    // the sheet before it emits release.
    co_await qCoro(gate.data(), &Gate::release);
    gate->ended = true;
    throw Cancelled();
}

} // namespace

// The synchronize sheet on the offscreen platform, with a real local folder and a server tree
// given by its scan: what it shows for each kind of plan, how its choices change the plan
// without a new scan, its failures, Synchronize and closing.
class TestSyncSheet : public QObject {
    Q_OBJECT

    std::unique_ptr<TempSettings> m_settings;
    // Holds the local folder as "local"; a test that needs a folder that isn't there asks for
    // "missing" beside it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The plans the sheets of the current test handed over, in order. Its size tells whether
    // Synchronize took effect, and how often.
    QList<SyncPlan> m_runs;

    Defaults &settings() { return m_settings->defaults(); }
    QString local() const { return m_dir->filePath(QStringLiteral("local")); }

    // Makes the local tree of a SyncTrees text: files of their size, dated as given.
    void makeLocal(const QString &text)
    {
        // Made even for an empty text, since an empty folder is a valid side to compare while a
        // missing one is a failure. A QVERIFY that fails in this helper marks the test as failed
        // but returns only from the helper.
        QVERIFY(QDir().mkpath(local()));
        const SyncTree tree = SyncTrees::tree(text);
        for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
            const QString path = local() + QLatin1Char('/') + it.key();
            if (it->folder) {
                // Folders get no date, only files do.
                QVERIFY(QDir().mkpath(path));
                continue;
            }
            // A file's parents are made here too, so the text needn't list "d" before "d/b".
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The content is only filler of the right length: size 2 gives "xx".
            file.write(QByteArray(it->size, 'x'));
            // Written out first, so that closing does not date it again.
            QVERIFY(file.flush());
            QVERIFY(file.setFileTime(it->modified, QFileDevice::FileModificationTime));
        }
    }

    // Parses the text once and keeps the tree in the lambda; each scan gets a copy of it, so the
    // same scan could run again with the same result.
    static SyncComparison::ServerScan fixed(const QString &text)
    {
        return [tree = SyncTrees::tree(text)](QString below, const Cancellation *cancellation) {
            return fixedTree(tree, std::move(below), cancellation);
        };
    }

    std::unique_ptr<SyncSheet> sheet(SyncComparison::ServerScan scan, const QString &folder = {})
    {
        // An empty folder stands for local(), which lets serverFailure pass QString() for the row
        // where the local side is fine.
        const SyncRequest request{QUuid::createUuid(), folder.isEmpty() ? local() : folder,
                                  QStringLiteral("/srv/site")};
        // The sheet's callback writes to m_runs and its settings belong to m_settings, so a sheet
        // must not outlive the test function that made it. The tests keep theirs in local
        // variables, which are gone when cleanup() runs.
        auto made = std::make_unique<SyncSheet>(
            request, QStringLiteral("Web"), std::move(scan),
            [this](const SyncPlan &plan) { m_runs.append(plan); }, settings());
        made->show();
        return made;
    }

    // The object name of the page on top: "comparing" during the scans, "summaryList" with
    // something to show, "unavailable" for a title and a text in its place.
    static QString page(const SyncSheet &sheet)
    {
        return sheet.findChild<QStackedWidget *>(QStringLiteral("summary"))
            ->currentWidget()
            ->objectName();
    }
    static QString text(const SyncSheet &sheet, const QString &name)
    {
        return sheet.findChild<QLabel *>(name)->text();
    }
    static QPushButton *button(const SyncSheet &sheet, const QString &name)
    {
        return sheet.findChild<QPushButton *>(name);
    }
    static QCheckBox *toggle(const SyncSheet &sheet)
    {
        return sheet.findChild<QCheckBox *>(QStringLiteral("deleting"));
    }
    // Asks isHidden() and not isVisible(), so the answer is about the warning itself and doesn't
    // depend on whether the window around it is shown.
    static bool warned(const SyncSheet &sheet)
    {
        return !sheet.findChild<QWidget *>(QStringLiteral("warning"))->isHidden();
    }
    // A hidden line reads as an empty text, so an empty "line" column in summary_data expects no
    // line at all. The full text is compared, whatever room the label has.
    static QString leftOut(const SyncSheet &sheet)
    {
        const auto *line = sheet.findChild<ClampedLabel *>(QStringLiteral("leftOut"));
        return line->isHidden() ? QString() : line->fullText();
    }
    // Every row of the summary list as shown.
    static QStringList rows(const SyncSheet &sheet)
    {
        // Headings are rows of the model like the names below them, so they count in rowCount()
        // and take an index here.
        QStringList shown;
        const SyncSummaryModel &model = sheet.summaryModel();
        for (int row = 0; row < model.rowCount(); ++row)
            shown.append(model.index(row).data().toString());
        return shown;
    }
    // A plan for the current choices is there.
    static bool planned(const SyncSheet &sheet)
    {
        // Returns false when the time runs out, so callers wrap it in QVERIFY. A change of
        // direction takes the old plan away at once, as largeTree checks, so after choose() this
        // waits for the new plan and can't be satisfied by the old one.
        return QTest::qWaitFor([&] { return sheet.comparison().plan().has_value(); },
                               QuillmereTryMs);
    }
    static void choose(const SyncSheet &sheet, SyncDirection direction)
    {
        // The radio buttons are named like the stored values of the setting: "toServer", "toMac"
        // for ToLocal, and "both". A real click also stores the direction, which setting it on the
        // comparison directly might not show.
        sheet.findChild<QRadioButton *>(SettingText::encode(direction))->click();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The English forms of the texts with a count.
        TempSettings language;
        AppLanguage::install(language.defaults());
    }
    void init()
    {
        // Runs before each data row as well. The sheet writes the chosen direction to the
        // settings, so shared ones would make the result depend on the order of the tests.
        m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults);
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_runs.clear();
    }
    void cleanup()
    {
        m_dir.reset();
        m_settings.reset();
    }

    // What the sheet shows once both trees are scanned, for each kind of plan.
    void summary_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<QString>("filters");
        // The summary list's rows, or the title of the page shown instead.
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("runnable");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QString>("line");

        QTest::newRow("the same trees")
            << "a:f:3:1000000; d:d:0:0; d/b:f:2:1000000"
            << "a:f:3:1000000; d:d:0:0; d/b:f:2:1000000"
            << "toServer" << false << "" << QStringList{"Nothing to Do"} << false << false << "";
        // The filters hide a difference on each side: without them x.log would be uploaded and,
        // with deleting on, y.log deleted on the server with a warning. The line shows "build/"
        // without its slash.
        QTest::newRow("the same once filtered")
            << "a:f:3:1000000; x.log:f:5:1000000"
            << "a:f:3:1000000; y.log:f:1:1000000"
            << "toServer" << true << "*.log, build/" << QStringList{"Nothing to Do"} << false
            << false << "Left out, as in Settings → Files: *.log, build";
        // The server's copy is the newer one, 1005000 against 1000000, so copying to the server
        // would overwrite later work. The file is listed but not planned, and a list of conflicts
        // alone leaves Synchronize off.
        QTest::newRow("only a conflict")
            << "a:f:3:1000000"
            << "a:f:4:1005000"
            << "toServer" << false << ""
            << QStringList{"Left alone: different on both sides (1)", "a"} << false << false << "";
        // The folder counts as an entry of its own: new/, new/a and new/b make 3.
        QTest::newRow("a new folder with two files")
            << "new:d:0:0; new/a:f:1:1000000; new/b:f:2:1000000"
            << ""
            << "toServer" << false << ""
            << QStringList{"To the server (3)", "new/", "new/a", "new/b"} << true << false << "";
        QTest::newRow("to this computer")
            << ""
            << "s:d:0:0; s/x:f:1:1000000"
            << "toMac" << false << "" << QStringList{"To this computer (2)", "s/", "s/x"} << true
            << false << "";
        // A folder to delete is one entry that covers its content: the count is 1, old/x isn't
        // listed, and the name has no slash, unlike a folder that is copied.
        QTest::newRow("deleting on the server")
            << ""
            << "old:d:0:0; old/x:f:1:1000000"
            << "toServer" << true << "" << QStringList{"Deleted on the server (1)", "old"} << true
            << true << "";
        // The same deletion on the local side gives no warning, because the Trash can give the
        // file back.
        QTest::newRow("to the trash")
            << "old:f:1:1000000"
            << ""
            << "toMac" << true << "" << QStringList{"To the Trash (1)", "old"} << true << false
            << "";
        // "up" and "down" each exist on one side and are copied across. "c" has the same date on
        // both sides but sizes 1 and 2, so neither is the newest and it is left alone; the rest of
        // the plan can still run.
        QTest::newRow("both ways") << "up:f:1:1002000; c:f:1:1000000"
                                   << "down:f:1:1000000; c:f:2:1000000"
                                   << "both" << false << ""
                                   << QStringList{"To the server (1)",
                                                  "up",
                                                  "To this computer (1)",
                                                  "down",
                                                  "Left alone: different on both sides (1)",
                                                  "c"}
                                   << true << false << "";
        // Code points of the composed forms: the decomposed "é" after "f", as its composed
        // form is; a folder's "/" among the files ("-" comes before "/").
        QTest::newRow("name order")
            << QStringLiteral("f:f:1:1000000; e\u0301:f:1:1000000; a:d:0:0; a/z:f:1:1000000; "
                              "a-b:f:1:1000000; Z:f:1:1000000")
            << ""
            << "toServer" << false << ""
            << QStringList{"To the server (6)",      "Z", "a-b", "a/", "a/z", "f",
                           QStringLiteral("e\u0301")}
            << true << false << "";
    }

    void summary()
    {
        QFETCH(QString, local);
        QFETCH(QString, server);
        QFETCH(QString, direction);
        QFETCH(bool, deleting);
        QFETCH(QString, filters);
        QFETCH(QStringList, shown);
        QFETCH(bool, runnable);
        QFETCH(bool, warning);
        QFETCH(QString, line);

        makeLocal(local);
        // Direction and filters are set before the sheet is made, as it starts from the settings.
        // Deleting isn't among them and has to be clicked below.
        settings().set(QString(Settings::SyncDirection), direction);
        settings().set(Settings::FilesFilters, filters);
        auto s = sheet(fixed(server));
        // Watches the model from before its first rows are waited for, so a wrong row signal or
        // index during a later change fails the test too.
        QAbstractItemModelTester tester(&s->summaryModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_COMPARE(s->comparison().state(), SyncComparison::State::Compared);
        // Clicked after both scans have ended, so the plan with deletions comes from the trees
        // already there.
        if (deleting)
            toggle(*s)->click();
        QVERIFY(planned(*s));
        // A single text is the title of the page shown in place of the list: a list has at least a
        // heading and one name.
        if (shown.size() == 1) {
            QCOMPARE(page(*s), QStringLiteral("unavailable"));
            QCOMPARE(text(*s, QStringLiteral("unavailableTitle")), shown.first());
            QCOMPARE(text(*s, QStringLiteral("unavailableText")),
                     QStringLiteral("Both folders are the same."));
        } else {
            QCOMPARE(page(*s), QStringLiteral("summaryList"));
            QCOMPARE(rows(*s), shown);
        }
        QCOMPARE(button(*s, QStringLiteral("synchronize"))->isEnabled(), runnable);
        QCOMPARE(warned(*s), warning);
        QCOMPARE(leftOut(*s), line);
        // Headers are no rows to pick.
        if (s->summaryModel().rowCount() > 0)
            QVERIFY(!(s->summaryModel().index(0).flags() & Qt::ItemIsSelectable));
    }

    // A change of direction turns deleting off; both ways it can't be turned on, and nothing
    // is deleted. The direction is kept for the next sheet.
    void directionTurnsDeletingOff()
    {
        // One file on each side that the other lacks, so a deletion in either direction would show
        // in the plan.
        makeLocal(QStringLiteral("only-here:f:1:1000000"));
        auto s = sheet(fixed(QStringLiteral("only-there:f:1:1000000")));
        QCOMPARE(toggle(*s)->text(),
                 QStringLiteral("Also delete what isn't on this computer from the server"));
        QTRY_COMPARE(s->comparison().state(), SyncComparison::State::Compared);
        toggle(*s)->click();
        QVERIFY(toggle(*s)->isChecked());
        QVERIFY(planned(*s));
        QCOMPARE(s->comparison().plan()->deleteOnServer, QStringList{"only-there"});

        choose(*s, SyncDirection::ToLocal);
        QVERIFY(!toggle(*s)->isChecked());
        QCOMPARE(toggle(*s)->text(),
                 QStringLiteral("Also move what isn't on the server to the Trash"));
        QVERIFY(planned(*s));
        QCOMPARE(s->comparison().plan()->download, QStringList{"only-there"});
        // Had deleting stayed on, only-here would be listed here, since the server doesn't have
        // it.
        QVERIFY(s->comparison().plan()->deleteLocally.isEmpty());

        choose(*s, SyncDirection::Both);
        QVERIFY(!toggle(*s)->isEnabled());
        // Goes past the disabled checkbox to the comparison itself, which has to refuse deleting
        // both ways whoever asks for it.
        s->comparison().setDeleting(true);
        QVERIFY(!toggle(*s)->isChecked());
        QVERIFY(planned(*s));
        QVERIFY(s->comparison().plan()->deleteOnServer.isEmpty());
        QVERIFY(s->comparison().plan()->deleteLocally.isEmpty());
        QCOMPARE(settings().string(Settings::SyncDirection), QStringLiteral("both"));

        // The next sheet starts in that direction, and with deleting off.
        auto next = sheet(fixed({}));
        QVERIFY(next->findChild<QRadioButton *>(QStringLiteral("both"))->isChecked());
        QVERIFY(!toggle(*next)->isChecked());
    }

    // The warning goes with the plan's deletions on the server.
    void warningFollowsDeleting()
    {
        makeLocal({});
        auto s = sheet(fixed(QStringLiteral("gone:f:1:1000000")));
        // With deleting off, a file only the server has gives nothing to do towards the server,
        // and so nothing to warn of.
        QVERIFY(planned(*s));
        QVERIFY(!warned(*s));
        toggle(*s)->click();
        QVERIFY(planned(*s));
        QVERIFY(warned(*s));
        QCOMPARE(text(*s, QStringLiteral("warningText")),
                 QStringLiteral("Deleting on the server can't be undone."));
        toggle(*s)->click();
        QVERIFY(planned(*s));
        QVERIFY(!warned(*s));
    }

    // Until the scan ends the left-out line follows the setting; then the plan and the line
    // keep the patterns the scan began with.
    void filtersOfTheScan()
    {
        makeLocal(QStringLiteral("a.log:f:1:1000000; b.txt:f:1:1000000"));
        settings().set(Settings::FilesFilters, QStringLiteral("*.log"));
        Gate gate;
        auto s = sheet([&gate](QString below, const Cancellation *cancellation) {
            // The gate is passed on as a parameter, so the coroutine holds its own pointer and
            // doesn't read the lambda's capture after a wait.
            return gatedScan(&gate, std::move(below), cancellation);
        });
        QTRY_VERIFY(gate.started);
        QCOMPARE(page(*s), QStringLiteral("comparing"));
        QVERIFY(!button(*s, QStringLiteral("synchronize"))->isEnabled());
        // The scan began with *.log; the line already names *.txt, because no finished scan ties
        // it to the older pattern yet.
        settings().set(Settings::FilesFilters, QStringLiteral("*.txt"));
        QCOMPARE(leftOut(*s), QStringLiteral("Left out, as in Settings → Files: *.txt"));
        // Directions can be chosen while comparing.
        choose(*s, SyncDirection::ToLocal);
        QCOMPARE(settings().string(Settings::SyncDirection), QStringLiteral("toMac"));
        // Back to the first direction, since the stored choice is where the second sheet below
        // starts and its plan is checked for uploads.
        choose(*s, SyncDirection::ToServer);
        s->reject();
        // Waiting for the cancellation first makes sure the scan is listening when release is
        // emitted.
        QTRY_VERIFY(gate.cancelled);
        Q_EMIT gate.release();
        QTRY_VERIFY(gate.ended);
        s.reset();

        auto again = sheet(fixed({}));
        QVERIFY(planned(*again));
        // The setting is *.txt by now, so b.txt is left out and a.log goes up.
        QCOMPARE(again->comparison().plan()->upload, QStringList{"a.log"});
        settings().set(Settings::FilesFilters, QStringLiteral("*.md"));
        QCOMPARE(leftOut(*again), QStringLiteral("Left out, as in Settings → Files: *.txt"));
        // Has the plan made again after the setting became *.md. Were the new pattern used, b.txt
        // would appear among the uploads.
        toggle(*again)->click();
        QVERIFY(planned(*again));
        QCOMPARE(again->comparison().plan()->upload, QStringList{"a.log"});
    }

    // A local folder that can't be read (a file stands where it should be: no user, root
    // neither, can list it) shows its reason even though the server's scan went well.
    void localFolderUnreadable()
    {
        makeLocal(QStringLiteral("plain:f:1:1000000"));
        const QString notFolder = local() + QStringLiteral("/plain");
        auto s = sheet(fixed(QStringLiteral("a:f:1:1000000")), notFolder);
        QTRY_COMPARE(s->comparison().state(), SyncComparison::State::Failed);
        QCOMPARE(page(*s), QStringLiteral("unavailable"));
        QCOMPARE(text(*s, QStringLiteral("unavailableTitle")), QStringLiteral("Can't Compare"));
        const QString reason = text(*s, QStringLiteral("unavailableText"));
        // The reason has to name the folder as well as the system's message, so that the user
        // knows which side to look at.
        QVERIFY2(reason.contains(notFolder), qPrintable(reason));
        QVERIFY2(reason.contains(LocalPaths::message(ENOTDIR)), qPrintable(reason));
        QVERIFY(!button(*s, QStringLiteral("synchronize"))->isEnabled());
    }

    // A failed local scan stops the server's, and shows once that has ended.
    void localFailureEndsTheServerScan()
    {
        Gate gate;
        auto s = sheet(
            [&gate](QString below, const Cancellation *cancellation) {
                return gatedScan(&gate, std::move(below), cancellation);
            },
            m_dir->filePath(QStringLiteral("missing")));
        // Nothing in this test closes the sheet, so the cancellation can only come from the failed
        // local scan.
        QTRY_VERIFY(gate.cancelled);
        QCOMPARE(gate.below, QStringLiteral("/srv/site"));
        // Gives pending events their chance to end the comparison too early. It has to stay in
        // Comparing, as the server's scan is still waiting at the gate.
        QCoreApplication::processEvents();
        QCOMPARE(s->comparison().state(), SyncComparison::State::Comparing);
        Q_EMIT gate.release();
        QTRY_COMPARE(s->comparison().state(), SyncComparison::State::Failed);
        QVERIFY(gate.ended);
        // The message is the local one; the Cancelled thrown by the server's scan doesn't take its
        // place.
        QVERIFY(s->comparison().failure()->contains(m_dir->filePath(QStringLiteral("missing"))));
    }

    // The server's failure, unless the local scan failed too.
    void serverFailure_data()
    {
        QTest::addColumn<bool>("localFails");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the server's") << false << "Quillmere can't open names with a line break.";
        // Both scans fail in this row, and the server's at once, so the result can't depend on
        // which failure came first.
        QTest::newRow("the local one first") << true << "missing";
    }
    void serverFailure()
    {
        QFETCH(bool, localFails);
        QFETCH(QString, shown);
        // Makes "local" only; the row that fails locally asks for "missing" beside it.
        makeLocal({});
        auto s = sheet(
            [](QString below, const Cancellation *cancellation) {
                return failingScan(QStringLiteral("Quillmere can't open names with a line break."),
                                   std::move(below), cancellation);
            },
            localFails ? m_dir->filePath(QStringLiteral("missing")) : QString());
        QTRY_COMPARE(s->comparison().state(), SyncComparison::State::Failed);
        QCOMPARE(text(*s, QStringLiteral("unavailableTitle")), QStringLiteral("Can't Compare"));
        QVERIFY2(text(*s, QStringLiteral("unavailableText")).contains(shown),
                 qPrintable(text(*s, QStringLiteral("unavailableText"))));
    }

    // Synchronize, by its button or Return, hands over the plan once and closes; Cancel and
    // Escape close without it.
    void synchronizeOrNot_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("runs");
        // "synchronize" and "cancel" are also the object names of the buttons to click; "return"
        // and "escape" are sent as keys.
        QTest::newRow("Synchronize") << "synchronize" << true;
        QTest::newRow("Return") << "return" << true;
        QTest::newRow("Cancel") << "cancel" << false;
        QTest::newRow("Escape") << "escape" << false;
    }
    void synchronizeOrNot()
    {
        QFETCH(QString, how);
        QFETCH(bool, runs);
        makeLocal(QStringLiteral("a:f:1:1000000"));
        // Same size, but the local file is newer by 1000, so it is uploaded over the server's copy
        // and the plan has something to replace.
        auto s = sheet(fixed(QStringLiteral("a:f:1:999000")));
        QVERIFY(QTest::qWaitForWindowExposed(s.get()));
        QVERIFY(planned(*s));
        if (how == QLatin1String("return"))
            QTest::keyClick(s.get(), Qt::Key_Return);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(s.get(), Qt::Key_Escape);
        else
            button(*s, how)->click();
        // Checked without waiting: the sheet has to close within the click or key press itself.
        QVERIFY(!s->isVisible());
        QCOMPARE(s->result(), runs ? QDialog::Accepted : QDialog::Rejected);
        QCOMPARE(m_runs.size(), runs ? 1 : 0);
        if (runs) {
            QCOMPARE(m_runs.first().upload, QStringList{"a"});
            // The plan also keeps, by path, the entry an upload replaces.
            QCOMPARE(m_runs.first().replacing.value(QStringLiteral("a")).size, 1);
        }
        // A second press goes nowhere.
        button(*s, QStringLiteral("synchronize"))->click();
        // click() works on a button of a hidden window too, so the closed sheet itself has to
        // ignore it: the count stays 1 after Synchronize and 0 after Cancel.
        QCOMPARE(m_runs.size(), runs ? 1 : 0);
    }

    // Closing while scanning stops the server's scan; its end changes nothing.
    void closingCancels()
    {
        // An existing empty folder, so that the local scan succeeds. A failed one would also
        // cancel the server's scan, and the test could pass without the click.
        makeLocal({});
        Gate gate;
        auto s = sheet([&gate](QString below, const Cancellation *cancellation) {
            return gatedScan(&gate, std::move(below), cancellation);
        });
        QTRY_VERIFY(gate.started);
        QVERIFY(!gate.cancelled);
        button(*s, QStringLiteral("cancel"))->click();
        QTRY_VERIFY(gate.cancelled);
        // Destroyed while the scan still waits at the gate, so the scan ends with no sheet left to
        // tell. In filtersOfTheScan the order is the other way round.
        s.reset();
        Q_EMIT gate.release();
        QTRY_VERIFY(gate.ended);
        QVERIFY(m_runs.isEmpty());
    }

    // A large tree: its plan is made off the main thread and, while it is made again, the
    // sheet offers none and keeps the last summary.
    void largeTree()
    {
        QVERIFY(QDir().mkpath(local()));
        SyncTree server;
        SyncEntry file;
        file.size = 1;
        file.modified = QDateTime::fromSecsSinceEpoch(1000000, Qt::UTC);
        // Five digits with leading zeros, such as f00007, make the order of names the order of
        // numbers, so the last row is known to be f19999.
        for (int i = 0; i < 20000; ++i)
            server.insert(QStringLiteral("f%1").arg(i, 5, 10, QLatin1Char('0')), file);
        auto s = sheet([server](QString below, const Cancellation *cancellation) {
            return fixedTree(server, std::move(below), cancellation);
        });
        QVERIFY(planned(*s));
        // The local folder is empty and deleting is off, so towards the server there is nothing to
        // copy, despite the 20000 files there.
        QCOMPARE(text(*s, QStringLiteral("unavailableTitle")), QStringLiteral("Nothing to Do"));
        choose(*s, SyncDirection::ToLocal);
        // Checked right after the click, without waiting: the old plan belongs to the other
        // direction and must not be there to run.
        QVERIFY(!s->comparison().plan());
        QVERIFY(!button(*s, QStringLiteral("synchronize"))->isEnabled());
        QVERIFY(planned(*s));
        // One heading and 20000 names, so file number i is in row i + 1.
        QCOMPARE(s->summaryModel().rowCount(), 20001);
        // The heading writes its count the way the locale does, perhaps with a group separator, so
        // the expected text is formatted by QLocale as well.
        QCOMPARE(rows(*s).at(0),
                 QStringLiteral("To this computer (%1)").arg(QLocale().toString(20000)));
        QCOMPARE(rows(*s).at(20000), QStringLiteral("f19999"));
        choose(*s, SyncDirection::Both);
        QVERIFY(!s->comparison().plan());
        // These are still the rows of the previous direction: the list isn't emptied while the
        // plan is away.
        QCOMPARE(s->summaryModel().rowCount(), 20001);
        QVERIFY(planned(*s));
        QCOMPARE(s->comparison().plan()->download.size(), 20000);
    }

    // The sheet's fixed texts and size, and the folders of both sides.
    void layout()
    {
        makeLocal({});
        auto s = sheet(fixed({}));
        QCOMPARE(s->size(), QSize(560, 520));
        QCOMPARE(s->windowModality(), Qt::WindowModal);
        QCOMPARE(text(*s, QStringLiteral("title")), QStringLiteral("Synchronize"));
        QCOMPARE(s->findChild<QRadioButton *>(QStringLiteral("toServer"))->text(),
                 QStringLiteral("From this computer to the server"));
        QCOMPARE(s->findChild<QRadioButton *>(QStringLiteral("toMac"))->text(),
                 QStringLiteral("From the server to this computer"));
        QCOMPARE(s->findChild<QRadioButton *>(QStringLiteral("both"))->text(),
                 QStringLiteral("Both ways, the newest wins"));
        // With the product's default settings the sheet starts towards the server; tests that set
        // no direction rely on this.
        QVERIFY(s->findChild<QRadioButton *>(QStringLiteral("toServer"))->isChecked());
        // The default button is the one Return presses, as synchronizeOrNot tries out.
        QVERIFY(button(*s, QStringLiteral("synchronize"))->isDefault());
        QVERIFY(planned(*s));
        QCOMPARE(text(*s, QStringLiteral("unavailableTitle")), QStringLiteral("Nothing to Do"));
    }
};

// Gate and TestSyncSheet have their Q_OBJECT in this .cpp, so the moc output has to be included
// after them; without it their meta-object code would be missing at link time.
QTEST_MAIN(TestSyncSheet)
#include "tst_syncsheet.moc"
