/*
 * Drives ListPair first through two real LocalBrowser lists, then through opens whose answers the
 * test gives by hand. follow() passes each folder change to moved(), which translates the path
 * from one list's base to the other's, marks the other list in sent() and opens it; the change
 * this causes comes back to moved(), which drops the mark instead of sending again. Answers takes
 * the place of the real opens where the order of completion matters. The pair refers to both
 * browsers, so it is made after them and destroyed before them.
 */
#include "AwaitTask.h"
#include "TempSettings.h"
#include "files/ListPair.h"
#include "files/LocalBrowser.h"
#include "remote/LocalPaths.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QDir>
#include <QPromise>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

namespace {

// Turns a future into the task type that an open returns. The future is taken by value, so the
// coroutine keeps it while it is suspended. The result is true for opened, false for a folder that
// can't be opened, and empty when another open took over.
QCoro::Task<std::optional<bool>> answerOf(QFuture<std::optional<bool>> future)
{
    co_return co_await future;
}

// Opens of the other list that the test answers when and as it likes.
struct Answers {
    // A promise has the same index as its target in `asked`; answer() takes that index.
    std::vector<std::unique_ptr<QPromise<std::optional<bool>>>> promises;
    QStringList asked;

    ListPair::Open open()
    {
        return [this](QString target) {
            asked.append(target);
            promises.push_back(std::make_unique<QPromise<std::optional<bool>>>());
            QPromise<std::optional<bool>> &promise = *promises.back();
            // Started but left without a result: the task returned below stays suspended until
            // answer() is called for it.
            promise.start();
            return answerOf(promise.future());
        };
    }

    void answer(int index, std::optional<bool> opened)
    {
        QPromise<std::optional<bool>> &promise = *promises.at(index);
        // The result has to be in place before finish(), which lets the waiting task go on and
        // read it.
        promise.addResult(opened);
        promise.finish();
    }
};

} // namespace

Q_DECLARE_METATYPE(std::optional<bool>)

// Two lists browsing together: a change of folder in one opens the corresponding folder in
// the other, and never comes back; a folder that isn't there ends it, but only the latest
// change may. The following is shown on two real local lists over a temporary tree.
class TestListPair : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<LocalBrowser> m_server;
    std::unique_ptr<LocalBrowser> m_local;
    std::unique_ptr<ListPair> m_pair;
    QStringList m_missing;

    QString path(const QString &name) const { return m_dir->filePath(name); }

    // What the file panel does: every change of folder of one list is passed to the pair,
    // which opens the other list quietly, remembering the visit.
    void follow(LocalBrowser *list, LocalBrowser *other)
    {
        // The pair is the context object, so the connection ends with it and the handler can't run
        // with an m_pair that is gone.
        connect(list, &LocalBrowser::folderChanged, m_pair.get(), [this, list, other] {
            // The returned task is dropped here; a QCoro task runs on to its end without its
            // handle.
            m_pair->moved(
                list, list->folder(), other, [other] { return other->folder(); },
                [other](QString target) { return other->open(target, true); },
                [this](const QString &target) { m_missing.append(target); });
        });
    }

    bool opened(LocalBrowser &list, const QString &name)
    {
        // An open that failed (false) and one that was overtaken (empty) both compare unequal to
        // true.
        return awaitTask(list.open(path(name), true)) == true;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The trees differ on purpose: "js" exists only below srv/www, and "notes" only below
        // "me".
        for (const char *folder :
             {"srv/www/img", "srv/www/css", "srv/www/js", "me/www/img", "me/www/css", "me/notes"})
            QVERIFY(QDir(m_dir->path()).mkpath(QString::fromLatin1(folder)));
        m_settings = std::make_unique<TempSettings>();
        m_server = std::make_unique<LocalBrowser>(path("srv/www"), m_settings->defaults());
        m_local = std::make_unique<LocalBrowser>(path("me/www"), m_settings->defaults());
        // The first listings have to be in before the pair is connected, so that they can't mix
        // with the moves under test.
        QTRY_COMPARE(m_server->files().size(), 3);
        QTRY_COMPARE(m_local->files().size(), 2);
        m_pair = std::make_unique<ListPair>();
        m_pair->setBases({{m_server.get(), path("srv/www")}, {m_local.get(), path("me/www")}});
        follow(m_server.get(), m_local.get());
        follow(m_local.get(), m_server.get());
        // Qt Test runs all test functions on one object, so targets reported in an earlier one
        // would still be here.
        m_missing.clear();
    }

    void cleanup()
    {
        // Reverse order of init(): the pair goes before the lists it points to, the lists before
        // the settings they were given, and the folder last.
        m_pair.reset();
        m_local.reset();
        m_server.reset();
        m_settings.reset();
        m_dir.reset();
    }

    void together()
    {
        QVERIFY(m_pair->together(m_server.get(), m_local.get()));
        QVERIFY(m_pair->together(m_local.get(), m_server.get()));
        // A list is told apart by its address alone, so the address of any object can serve as a
        // list that isn't in the pair.
        const int third = 0;
        QVERIFY(!m_pair->together(m_server.get(), &third));
        m_pair->reset();
        QVERIFY(!m_pair->together(m_server.get(), m_local.get()));
    }

    void followsBelowAndAboveTheBase_data()
    {
        QTest::addColumn<bool>("fromServer");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("followed");

        QTest::newRow("into a folder") << true << "srv/www/img"
                                       << "me/www/img";
        // Paths are carried over relative to the bases, also upwards: "srv" is one level above
        // srv/www, so the other list goes one level above me/www, to "me". In the same way
        // me/notes, beside its base, becomes srv/notes.
        QTest::newRow("above the base") << true << "srv"
                                        << "me";
        QTest::newRow("the other way") << false << "me/www/css"
                                       << "srv/www/css";
        QTest::newRow("beside the base") << false << "me/notes"
                                         << "srv/notes";
    }

    void followsBelowAndAboveTheBase()
    {
        QFETCH(bool, fromServer);
        QFETCH(QString, opened);
        QFETCH(QString, followed);
        LocalBrowser &list = fromServer ? *m_server : *m_local;
        LocalBrowser &other = fromServer ? *m_local : *m_server;
        // init() makes no srv/notes; without it this row would end the coupling instead of
        // following.
        if (followed == QLatin1String("srv/notes"))
            QVERIFY(QDir(m_dir->path()).mkpath(followed));
        QSignalSpy moves(&list, &LocalBrowser::folderChanged);

        QVERIFY(this->opened(list, opened));
        QTRY_COMPARE(other.folder(), path(followed));
        // The other list's change was the pair's own: nothing came back.
        QTRY_VERIFY(m_pair->sent().isEmpty());
        // Had the other list's change been passed back, there would be a second send here, or a
        // second move of the first list below.
        QCOMPARE(m_pair->sends(), 1);
        QCOMPARE(moves.size(), 1);
        QCOMPARE(list.folder(), path(opened));
        QVERIFY(m_missing.isEmpty());
        QVERIFY(m_pair->together(m_server.get(), m_local.get()));
        // Still coupled: the next change follows too.
        QVERIFY(this->opened(other, followed == QLatin1String("me") ? "me/www" : followed));
        QTRY_VERIFY(m_pair->sent().isEmpty());
    }

    void aMissingFolderEndsIt()
    {
        // me/www has no "js", so the open there fails: the target is reported once, the list
        // stays, and the bases are dropped.
        QVERIFY(opened(*m_server, "srv/www/js"));
        QTRY_COMPARE(m_missing, QStringList{path("me/www/js")});
        QCOMPARE(m_local->folder(), path("me/www"));
        QVERIFY(m_pair->bases().isEmpty());
        QVERIFY(m_pair->sent().isEmpty());

        QVERIFY(opened(*m_server, "srv/www/img"));
        // Without bases there is nothing to translate, so moved() gives no task, even though this
        // open would succeed.
        QVERIFY(!m_pair->moved(
            m_server.get(), m_server->folder(), m_local.get(), [] { return QString(); },
            [](QString) -> QCoro::Task<std::optional<bool>> { co_return true; },
            [](const QString &) {}));
        QCOMPARE(m_local->folder(), path("me/www"));
        QCOMPARE(m_missing.size(), 1);
    }

    void nothingWhereTheOtherListIsAlready()
    {
        Answers answers;
        // The other list already shows the target, so no open is asked for and no mark is set. A
        // mark set here would find no change to consume it and would swallow that list's next real
        // move.
        QVERIFY(!m_pair->moved(
            m_server.get(), path("srv/www/img"), m_local.get(), [&] { return path("me/www/img"); },
            answers.open(), [](const QString &) {}));
        QVERIFY(answers.asked.isEmpty());
        QCOMPARE(m_pair->sends(), 0);
        QVERIFY(m_pair->sent().isEmpty());
    }

    // Two changes in a row: the answers come in either order; only the later change's answer
    // may end browsing together or clear its mark.
    void onlyTheLaterOfTwoChangesCounts_data()
    {
        QTest::addColumn<std::optional<bool>>("first");
        QTest::addColumn<std::optional<bool>>("second");
        QTest::addColumn<bool>("secondAnswersFirst");
        QTest::addColumn<bool>("coupled");

        const std::optional<bool> yes = true;
        const std::optional<bool> no = false;
        // The answer of an open that a later one in the same list has overtaken: it neither
        // confirms the folder nor reports it missing.
        const std::optional<bool> neither;
        QTest::newRow("the first missing") << no << yes << false << true;
        QTest::newRow("the first missing, answered last") << no << yes << true << true;
        QTest::newRow("the first missing, the second taken over") << no << neither << false << true;
        QTest::newRow("the second missing") << yes << no << false << false;
        QTest::newRow("the second missing, answered first") << yes << no << true << false;
    }

    void onlyTheLaterOfTwoChangesCounts()
    {
        QFETCH(std::optional<bool>, first);
        QFETCH(std::optional<bool>, second);
        QFETCH(bool, secondAnswersFirst);
        QFETCH(bool, coupled);

        Answers answers;
        QString shown = path("me/www");
        QStringList missing;
        const auto at = [&] { return shown; };
        const auto report = [&](const QString &target) { missing.append(target); };
        // The folders "a" and "b" don't exist on disk; the opens are answered by hand, so only the
        // translated paths matter. Both moves are under way before the first answer.
        std::optional<QCoro::Task<>> one = m_pair->moved(m_server.get(), path("srv/www/a"),
                                                         m_local.get(), at, answers.open(), report);
        std::optional<QCoro::Task<>> two = m_pair->moved(m_server.get(), path("srv/www/b"),
                                                         m_local.get(), at, answers.open(), report);
        QVERIFY(one && two);
        QCOMPARE(answers.asked, (QStringList{path("me/www/a"), path("me/www/b")}));
        // Two sends leave a single mark, since `sent` is a set of lists; the first answer mustn't
        // clear it while the second is due.
        QCOMPARE(m_pair->sent(), QSet<ListPair::List>{m_local.get()});
        QCOMPARE(m_pair->sends(), 2);

        if (secondAnswersFirst) {
            answers.answer(1, second);
            awaitTask(std::move(*two));
            answers.answer(0, first);
            awaitTask(std::move(*one));
        } else {
            answers.answer(0, first);
            awaitTask(std::move(*one));
            answers.answer(1, second);
            awaitTask(std::move(*two));
        }
        QCOMPARE(m_pair->together(m_server.get(), m_local.get()), coupled);
        // When the second open fails, only its target is reported; a failure of the first never
        // shows up, whichever answer comes first.
        QCOMPARE(missing, coupled ? QStringList() : QStringList{path("me/www/b")});
        // The other list stayed where it was: no change of it will consume the mark.
        QVERIFY(m_pair->sent().isEmpty());
    }

    // A mark for a list the pair moved is consumed by that list's change, and kept until then.
    void theMovedListsChangeIsNotPassedBack()
    {
        Answers answers;
        QString shown = path("me/www");
        std::optional<QCoro::Task<>> moving = m_pair->moved(
            m_server.get(), path("srv/www/img"), m_local.get(), [&] { return shown; },
            answers.open(), [](const QString &) {});
        QVERIFY(moving);
        // The other list shows the folder before its open answers, as a list does.
        shown = path("me/www/img");
        answers.answer(0, true);
        awaitTask(std::move(*moving));
        // The open has answered, but the list now shows the target, so its own change is still to
        // come and the mark must wait for it. In the test above the list hadn't moved, and the
        // answer cleared the mark.
        QCOMPARE(m_pair->sent(), QSet<ListPair::List>{m_local.get()});

        Answers back;
        // This is the change the mark was waiting for: it is taken as the pair's own, so nothing
        // is opened in the first list and the count of sends stays at 1.
        QVERIFY(!m_pair->moved(
            m_local.get(), shown, m_server.get(), [] { return QString(); }, back.open(),
            [](const QString &) {}));
        QVERIFY(back.asked.isEmpty());
        QVERIFY(m_pair->sent().isEmpty());
        QCOMPARE(m_pair->sends(), 1);
    }

    // A pair that goes while the other list opens leaves the open to end on its own.
    void thePairGoesWhileTheOtherListOpens()
    {
        Answers answers;
        bool reported = false;
        std::optional<QCoro::Task<>> moving = m_pair->moved(
            m_server.get(), path("srv/www/img"), m_local.get(), [] { return QString(); },
            answers.open(), [&](const QString &) { reported = true; });
        QVERIFY(moving);
        m_pair.reset();
        // With the pair alive, false would report the target and end the coupling. Here the
        // resumed task finds the pair gone and ends with AwaitGuard::Gone before it touches the
        // pair or calls the report.
        answers.answer(0, false);
        QVERIFY_THROWS_EXCEPTION(AwaitGuard::Gone, awaitTask(std::move(*moving)));
        QVERIFY(!reported);
    }
};

QTEST_GUILESS_MAIN(TestListPair)
#include "tst_listpair.moc"
