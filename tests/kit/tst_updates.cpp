/*
 * Runs Updates against a local HTTP server and temporary settings, to see how a chosen schedule
 * turns into updater settings, requests and message boxes. A test first sets what the server
 * answers and what is stored, then constructs Updates, which reads both the settings and the feed
 * address. The updater reports that it is ready on a later turn of the event loop, so tests that
 * need a real check wait for canCheck() before calling checkNow(). Outcomes are read from the
 * server's request count, the calls of the bring-forward function and the controller's window.
 */
#include "HttpResponder.h"
#include "TempSettings.h"
#include "kit/AppSettings.h"
#include "kit/updates/UpdateSchedule.h"
#include "kit/updates/ui/Updates.h"
#include "platform/Defaults.h"
#include "platform/Updater.h"
#include "platform/ui/UpdaterController.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// Lets a response travel in a QVariant, which the "response" column of checkNowOutcomes() needs.
Q_DECLARE_METATYPE(HttpResponder::Response)

namespace {

const QString FeedPath = QStringLiteral("/feed");
// An interval the schedule never sets, to see whether it was touched.
constexpr qint64 OwnInterval = 12345;

// A well-formed feed in which only the version varies. The version is pasted into the JSON
// unescaped, so it must not contain quotes or backslashes.
HttpResponder::Response feed(const QByteArray &version)
{
    HttpResponder::Response response;
    // The notes contain markup on purpose, so that a test can see the tags shown as plain
    // characters.
    response.body = "{\"version\": \"" + version +
                    "\", \"build\": \"1\", \"page\": \"https://example.org/get\", "
                    "\"notes\": \"<i>Notes</i>\"}";
    return response;
}

// With 1.0 as the running version, a feed of "1.0" means up to date, while "1.1" and "2.0" are
// updates. An empty address stands for an updater without a feed.
Updater::Options options(const QUrl &address)
{
    Updater::Options options;
    options.feed = address;
    options.currentVersion = QStringLiteral("1.0");
    return options;
}

// Reads the label inside the box, found by the object name Qt gives it. Without informative text
// there is no such label, and the result is an empty string.
QString informativeText(QMessageBox *box)
{
    auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    return label ? label->text() : QString();
}

} // namespace

// QtTest runs init() and cleanup() around each test function, and around each row of a data-driven
// one, so no row sees the settings or request counts of another.
class TestUpdates : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void scheduleRows();
    void parsing_data();
    void parsing();
    void startUp_data();
    void startUp();
    void choosingDailyThenNever();
    void canCheckFollowsTheUpdater();
    void checkNowBringsForwardFirst();
    void checkNowOutcomes_data();
    void checkNowOutcomes();
    void backgroundFindDoesNotBringForward();
    void notConfigured();

private:
    // Each test's Updates is a local that works with this server and these settings, so it is gone
    // before cleanup() releases them.
    std::unique_ptr<HttpResponder> m_server;
    std::unique_ptr<TempSettings> m_settings;
};

void TestUpdates::init()
{
    m_server = std::make_unique<HttpResponder>();
    // If this fails, QtTest skips the test function, so no test runs with m_settings still null.
    QVERIFY(m_server->listen());
    // The default feed offers the running version, so a check finds nothing unless the test serves
    // another answer.
    m_server->serve(FeedPath, feed("1.0"));
    m_settings = std::make_unique<TempSettings>();
    // Checked just now, so the updater's own schedule does not check during a test.
    m_settings->defaults().set(Settings::UpdaterLastCheck,
                               QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    m_settings->defaults().set(Settings::UpdaterCheckInterval, OwnInterval);
}

void TestUpdates::cleanup()
{
    // Removes boxes a test left open. The list is a copy, so deleting while walking it is fine,
    // and for other kinds of window the cast gives null, which delete ignores.
    for (QWidget *window : QApplication::topLevelWidgets())
        delete qobject_cast<QMessageBox *>(window);
    m_settings.reset();
    m_server.reset();
}

void TestUpdates::scheduleRows()
{
    QStringList raw;
    QStringList titles;
    for (const UpdateSchedule schedule : UpdateSchedule::allCases()) {
        raw.append(schedule.rawValue());
        titles.append(schedule.title());
        QCOMPARE(schedule.id(), schedule.rawValue());
    }
    // These strings are what the settings hold, so renaming one would make choices already saved
    // unrecognised. The comparison also fixes the order of allCases().
    QCOMPARE(raw, QStringList({"never", "atStart", "daily", "weekly"}));
    QCOMPARE(titles, QStringList({"Never", "At Every Start", "Every Day", "Every Week"}));
    QCOMPARE(QString(Settings::Schedule), QStringLiteral("updateSchedule"));
}

void TestUpdates::parsing_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("schedule");
    QTest::newRow("never") << "never" << int(UpdateSchedule::Never);
    QTest::newRow("atStart") << "atStart" << int(UpdateSchedule::AtStart);
    QTest::newRow("daily") << "daily" << int(UpdateSchedule::Daily);
    QTest::newRow("weekly") << "weekly" << int(UpdateSchedule::Weekly);
    // -1 stands for "not recognised". Matching is exact: a capital letter or a leading blank is
    // enough to fail.
    QTest::newRow("other case") << "Weekly" << -1;
    QTest::newRow("all capitals") << "ATSTART" << -1;
    QTest::newRow("blank around") << " daily" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestUpdates::parsing()
{
    QFETCH(QString, raw);
    QFETCH(int, schedule);
    const auto parsed = UpdateSchedule::fromRawValue(raw);
    QCOMPARE(parsed ? int(parsed->value()) : -1, schedule);
}

// A recognised schedule overrides the updater's automatic flag. Daily and weekly also set the
// interval, 86400 and 7 * 86400 = 604800 seconds, while atStart and never leave it alone. Without
// a recognised value the schedule is derived from the flag: on gives daily, off gives never.
void TestUpdates::startUp_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("automaticBefore");
    QTest::addColumn<int>("schedule");
    QTest::addColumn<bool>("automaticAfter");
    QTest::addColumn<qint64>("interval");
    QTest::addColumn<int>("checks");

    QTest::newRow("weekly") << "weekly" << false << int(UpdateSchedule::Weekly) << true
                            << qint64(604800) << 0;
    QTest::newRow("daily") << "daily" << false << int(UpdateSchedule::Daily) << true
                           << qint64(86400) << 0;
    QTest::newRow("atStart") << "atStart" << true << int(UpdateSchedule::AtStart) << false
                             << OwnInterval << 1;
    QTest::newRow("never") << "never" << true << int(UpdateSchedule::Never) << false << OwnInterval
                           << 0;
    // A null string means that the key is not written at all, which startUp() tells apart with
    // isNull().
    QTest::newRow("nothing, automatic on")
        << QString() << true << int(UpdateSchedule::Daily) << true << qint64(86400) << 0;
    QTest::newRow("nothing, automatic off")
        << QString() << false << int(UpdateSchedule::Never) << false << OwnInterval << 0;
    // "Weekly" is not a raw value, so it counts as nothing stored: the result is daily with 86400,
    // not weekly with 604800.
    QTest::newRow("other case, automatic on")
        << "Weekly" << true << int(UpdateSchedule::Daily) << true << qint64(86400) << 0;
    QTest::newRow("other case, automatic off")
        << "Weekly" << false << int(UpdateSchedule::Never) << false << OwnInterval << 0;
}

void TestUpdates::startUp()
{
    QFETCH(QString, stored);
    QFETCH(bool, automaticBefore);
    QFETCH(int, schedule);
    QFETCH(bool, automaticAfter);
    QFETCH(qint64, interval);
    QFETCH(int, checks);

    Defaults &settings = m_settings->defaults();
    if (!stored.isNull())
        settings.set(Settings::Schedule, stored);
    settings.set(Settings::UpdaterAutomaticChecks, automaticBefore);

    // Everything stored has to be in place by now, because the schedule is read and applied during
    // construction.
    Updates updates([](bool) {}, settings, options(m_server->url(FeedPath)));
    Updater &updater = updates.controller().updater();
    QCOMPARE(int(updates.schedule().value()), schedule);
    QCOMPARE(updater.automaticallyChecksForUpdates(), automaticAfter);
    QCOMPARE(updater.updateCheckInterval(), interval);
    // Nothing is asked for during the start itself.
    QVERIFY(updater.canCheckForUpdates());

    // A check asked for at start runs on the next turn; wait until the updater has surely
    // seen the turn and finished whatever it started.
    QTRY_VERIFY(updates.canCheck());
    QTRY_COMPARE(m_server->requests(FeedPath), checks);
    // When no check is expected, the comparison above passes at once. Waiting until both are idle
    // and counting again catches a request that comes late or twice.
    QTRY_VERIFY(updater.canCheckForUpdates() && updates.canCheck());
    QCOMPARE(m_server->requests(FeedPath), checks);
    // An unrecognised value stays until the next choice.
    QCOMPARE(settings.string(Settings::Schedule), stored);
}

void TestUpdates::choosingDailyThenNever()
{
    Updates updates([](bool) {}, m_settings->defaults(), options(m_server->url(FeedPath)));
    QSignalSpy changed(&updates, &Updates::scheduleChanged);
    Updater &updater = updates.controller().updater();
    updates.setSchedule(UpdateSchedule::Daily);
    QCOMPARE(changed.size(), 1);
    QVERIFY(updater.automaticallyChecksForUpdates());
    QCOMPARE(updater.updateCheckInterval(), 86400);
    updates.setSchedule(UpdateSchedule::Never);
    QCOMPARE(changed.size(), 2);
    // The signal carries the new schedule as its argument.
    QCOMPARE(changed.last().at(0).value<UpdateSchedule>().value(), UpdateSchedule::Never);
    QVERIFY(!updater.automaticallyChecksForUpdates());
    // Never only switches the automatic checks off; the interval set by Daily stays as it was.
    QCOMPARE(updater.updateCheckInterval(), 86400);
    QCOMPARE(m_settings->reopen().string(Settings::Schedule), QStringLiteral("never"));
    // Chosen now, at the next start.
    updates.setSchedule(UpdateSchedule::AtStart);
    QCOMPARE(updates.schedule().value(), UpdateSchedule::AtStart);
    QTRY_VERIFY(updates.canCheck());
    // Zero requests even after the updater is ready: choosing atStart does not start a check in
    // the running session.
    QCOMPARE(m_server->requests(FeedPath), 0);
}

void TestUpdates::canCheckFollowsTheUpdater()
{
    Updates updates([](bool) {}, m_settings->defaults(), options(m_server->url(FeedPath)));
    // Attached before the event loop turns, so the very first change is counted.
    QSignalSpy canCheck(&updates, &Updates::canCheckChanged);
    // The updater's first report arrives on a later turn.
    QVERIFY(!updates.canCheck());
    QTRY_VERIFY(updates.canCheck());
    QCOMPARE(canCheck.size(), 1);

    HttpResponder::Response slow = feed("1.0");
    // The server holds the answer back, which keeps the check running for as long as the test
    // needs it.
    slow.hang = true;
    m_server->serve(FeedPath, slow);
    Updater &updater = updates.controller().updater();
    QSignalSpy updaterCanCheck(&updater, &Updater::canCheckForUpdatesChanged);
    updater.checkForUpdatesInBackground();
    QTRY_VERIFY(!updates.canCheck());
    // The first change was to true when the updater became ready, the second to false when the
    // check began.
    QCOMPARE(canCheck.size(), 2);
    QTRY_COMPARE(m_server->requests(FeedPath), 1);
    // While a check runs, the button only beeps: no check starts.
    updates.checkNow();
    // Still only the one change made by the background check.
    QCOMPARE(updaterCanCheck.size(), 1);
    QVERIFY(!updates.controller().window());
}

void TestUpdates::checkNowBringsForwardFirst()
{
    m_server->serve(FeedPath, feed("2.0"));
    QList<bool> calls;
    bool windowBefore = false;
    // The function below may be called while Updates is still being constructed, so it reaches the
    // object through a pointer that stays null until then.
    Updates *pointer = nullptr;
    Updates updates(
        [&](bool userInitiated) {
            calls.append(userInitiated);
            // Remembers whether a window was already there in any call, which would mean the
            // application came forward too late.
            windowBefore = windowBefore || (pointer && pointer->controller().window());
        },
        m_settings->defaults(), options(m_server->url(FeedPath)));
    pointer = &updates;
    QTRY_VERIFY(updates.canCheck());
    updates.checkNow();
    // Compared without turning the event loop: the first call happens inside checkNow() itself,
    // before any answer can arrive.
    QCOMPARE(calls, QList<bool>({true}));
    QTRY_VERIFY(updates.controller().window());
    // Once for the check, once more before the found update shows.
    QCOMPARE(calls, QList<bool>({true, true}));
    QVERIFY(!windowBefore);
    QMessageBox *window = updates.controller().window();
    QVERIFY(window->isVisible());
    QCOMPARE(window->text(), QStringLiteral("Quillmere 2.0 is available."));
    QCOMPARE(window->textFormat(), Qt::PlainText);
    // The tags appear as characters, so notes from the feed are not rendered as markup.
    QCOMPARE(informativeText(window), QStringLiteral("<i>Notes</i>"));
    bool download = false;
    // Searched by text, because the order of the buttons in a message box depends on the platform.
    for (QAbstractButton *button : window->buttons())
        download = download || button->text() == QStringLiteral("Download…");
    QVERIFY(download);
    // Checking is possible again although the window is still open.
    QTRY_VERIFY(updates.canCheck());
}

// Each row gives an answer from the server and the box it must lead to. An empty detail means that
// the informative text is not compared.
void TestUpdates::checkNowOutcomes_data()
{
    QTest::addColumn<HttpResponder::Response>("response");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("detail");
    QTest::newRow("current") << feed("1.0") << "Quillmere is up to date."
                             << "";
    HttpResponder::Response broken;
    broken.body = "<html>";
    QTest::newRow("malformed") << broken << "Quillmere can't check for updates."
                               << "The update feed is not a JSON object.";
    // Valid JSON this time, but "one" cannot be compared as a version, so it is reported as an
    // error and not as up to date.
    QTest::newRow("non-numeric") << feed("one") << "Quillmere can't check for updates."
                                 << "The update feed gives no version made of numbers and dots.";
}

void TestUpdates::checkNowOutcomes()
{
    QFETCH(HttpResponder::Response, response);
    QFETCH(QString, text);
    QFETCH(QString, detail);
    m_server->serve(FeedPath, response);
    Updates updates([](bool) {}, m_settings->defaults(), options(m_server->url(FeedPath)));
    QTRY_VERIFY(updates.canCheck());
    // Has a value because init() stored a last check; without one, this dereference would be
    // invalid.
    const QDateTime before = *updates.lastCheck();
    updates.checkNow();
    QTRY_VERIFY(updates.controller().window());
    QCOMPARE(updates.controller().window()->text(), text);
    if (!detail.isEmpty())
        QCOMPARE(informativeText(updates.controller().window()), detail);
    QTRY_VERIFY(updates.canCheck());
    // Not strictly later: init() stores the time in whole seconds, and a check can finish within
    // the same second.
    QVERIFY(*updates.lastCheck() >= before);
}

void TestUpdates::backgroundFindDoesNotBringForward()
{
    m_server->serve(FeedPath, feed("1.1"));
    // This schedule starts a check without the user asking, which is what separates this test from
    // checkNowBringsForwardFirst().
    m_settings->defaults().set(Settings::Schedule, QStringLiteral("atStart"));
    QList<bool> calls;
    Updates updates([&](bool userInitiated) { calls.append(userInitiated); },
                    m_settings->defaults(), options(m_server->url(FeedPath)));
    QTRY_VERIFY(updates.controller().window());
    // The function is still called for a found update, but with false, so the receiver can tell
    // that nobody asked.
    QCOMPARE(calls, QList<bool>({false}));
    QMessageBox *window = updates.controller().window();
    QVERIFY(window->isVisible());
    // The box may appear, but must not take the focus from the window being used.
    QVERIFY(window->testAttribute(Qt::WA_ShowWithoutActivating));
    QCOMPARE(window->text(), QStringLiteral("Quillmere 1.1 is available."));
}

void TestUpdates::notConfigured()
{
    m_settings->defaults().set(Settings::Schedule, QStringLiteral("atStart"));
    // QFAIL returns only from the lambda, but the failure is recorded, so a call still fails the
    // test.
    Updates updates([](bool) { QFAIL("nothing to bring forward"); }, m_settings->defaults(),
                    options(QUrl()));
    QSignalSpy canCheck(&updates, &Updates::canCheckChanged);
    Updater &updater = updates.controller().updater();
    // Automatic checks on, as a daily schedule would set them: still nothing runs.
    updates.setSchedule(UpdateSchedule::Daily);
    QVERIFY(updater.automaticallyChecksForUpdates());
    QCOMPARE(updater.updateCheckInterval(), 86400);
    // The choice is kept even though no updater runs to act on it.
    QCOMPARE(m_settings->reopen().string(Settings::Schedule), QStringLiteral("daily"));
    const auto lastCheck = updates.lastCheck();
    updates.checkNow();
    // Gives queued work a turn; without it the checks below would pass merely because nothing had
    // been delivered yet.
    QCoreApplication::processEvents();
    QVERIFY(!updater.isStarted());
    QVERIFY(!updates.canCheck());
    QCOMPARE(canCheck.size(), 0);
    QVERIFY(!updates.controller().window());
    QCOMPARE(updates.lastCheck(), lastCheck);
}

QTEST_MAIN(TestUpdates)
#include "tst_updates.moc"
