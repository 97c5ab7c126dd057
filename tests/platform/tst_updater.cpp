/*
 * Checks how versions are compared and how an update check ends, using a small local HTTP
 * responder as the feed's server. The check tests point an Updater at a feed address, give it
 * temporary settings and let the event loop run until a signal, a request count or the updater's
 * readiness shows the outcome. The updater refuses checks until start() has run, so signal spies
 * are attached and settings prepared before that call. What the settings hold before the Updater
 * is constructed plays the part of an earlier run, and reopen() shows what was stored for the next
 * one.
 */
#include "HttpResponder.h"
#include "TempSettings.h"
#include "platform/Defaults.h"
#include "platform/UpdateFeed.h"
#include "platform/Updater.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

// Lets a whole response be a column of the test data, since Qt Test stores the columns by their
// meta type.
Q_DECLARE_METATYPE(HttpResponder::Response)

namespace {

// The text is joined without escaping, so neither argument may hold a quote or a backslash. The
// build is a JSON number though userCheck() expects the string "7", and the notes carry tags and a
// bare ampersand that must arrive unchanged.
QByteArray feed(const QByteArray &version, const QByteArray &page = "https://example.org/get")
{
    return "{\"version\": \"" + version + "\", \"build\": 7, \"page\": \"" + page +
           "\", \"notes\": \"<b>Faster</b> & safer\"}";
}

HttpResponder::Response ok(const QByteArray &body)
{
    HttpResponder::Response response;
    response.body = body;
    return response;
}

// The location goes out as given, so a row can pass a path such as "/moved" or a whole address
// with another scheme or host.
HttpResponder::Response redirect(const QByteArray &location)
{
    HttpResponder::Response response;
    response.status = 302;
    response.headers.append({"Location", location});
    return response;
}

Updater::Options options(const QUrl &feedAddress)
{
    Updater::Options options;
    options.feed = feedAddress;
    options.currentVersion = QStringLiteral("1.0");
    // Short enough for the "slow" row to fail well within the five seconds that the QTRY macros
    // wait by default.
    options.timeoutMs = 500;
    return options;
}

} // namespace

// Qt Test runs the private slots as tests and takes the rows of each from the slot of the same
// name ending in _data.
class TestUpdater : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void versions_data();
    void versions();
    void userCheck_data();
    void userCheck();
    void backgroundFailureIsOnlyLogged();
    void notConfigured();
    void automaticCheckAtStartWhenDue();
    void automaticCheckFromTimer();
    void turningChecksOnChecksWhenDue();
};

// The order is 1, 0 or -1 for the left version against the right one. Where comparable is false
// the 0 is only a filler that versions() doesn't look at.
void TestUpdater::versions_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<int>("order");
    QTest::addColumn<bool>("comparable");
    // Segments count as numbers: 10 is more than 9, while a comparison as text would put "1.10"
    // first.
    QTest::newRow("newer minor") << "1.10"
                                 << "1.9" << 1 << true;
    QTest::newRow("older") << "1.2.3"
                           << "1.2.4" << -1 << true;
    QTest::newRow("missing segment is 0") << "1.2"
                                          << "1.2.0" << 0 << true;
    QTest::newRow("letters") << "1.2beta"
                             << "1.2" << 0 << false;
    QTest::newRow("empty") << ""
                           << "1.0" << 0 << false;
    // A dot with nothing after it makes the version unusable. It isn't read as the missing segment
    // above, which counts as 0.
    QTest::newRow("trailing dot") << "1."
                                  << "1.0" << 0 << false;
}

void TestUpdater::versions()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(int, order);
    QFETCH(bool, comparable);
    const auto compared = UpdateFeed::compareVersions(left, right);
    // Whether there is a result is settled first, because an empty optional must not be
    // dereferenced for the rows that can't be compared.
    QCOMPARE(compared.has_value(), comparable);
    if (comparable)
        QCOMPARE(*compared, order);
}

void TestUpdater::userCheck_data()
{
    QTest::addColumn<HttpResponder::Response>("response");
    // Relative to the responder, or a whole address.
    QTest::addColumn<QString>("address");
    // "found", "current" or a part of the failure message.
    QTest::addColumn<QString>("outcome");

    QTest::newRow("newer") << ok(feed("1.2")) << "/feed"
                           << "found";
    // Has one segment more than the current 1.0, yet is equal to it, so it must not be offered as
    // an update.
    QTest::newRow("same") << ok(feed("1.0.0")) << "/feed"
                          << "current";
    QTest::newRow("older") << ok(feed("0.9")) << "/feed"
                           << "current";
    QTest::newRow("malformed") << ok("{\"version\": ") << "/feed"
                               << "not a JSON object";
    // Valid JSON, but the top level must be an object, so the message is the same as for text that
    // can't be parsed.
    QTest::newRow("array") << ok("[1]") << "/feed"
                           << "not a JSON object";
    // A version that can't be compared is a failure with a message, not a silent "no update".
    QTest::newRow("non-numeric version") << ok(feed("2.0-beta")) << "/feed"
                                         << "no version made of numbers";
    // The version is newer here and in the next row, so the page's address is the only reason to
    // fail.
    QTest::newRow("page not https") << ok(feed("1.2", "http://example.org/get")) << "/feed"
                                    << "not an https address";
    QTest::newRow("page runs a program") << ok(feed("1.2", "file:///usr/bin/xterm")) << "/feed"
                                         << "not an https address";
    // 65 * 1024 spaces are 66560 bytes, above the limit of 65536. JSON allows white space in
    // front, and a newer version follows it, so without the limit this row would end as "found".
    HttpResponder::Response large = ok(QByteArray(65 * 1024, ' ') + feed("1.2"));
    QTest::newRow("too large, announced") << large << "/feed"
                                          << "larger than 64 KB";
    // With no length announced, the limit has to be applied to the bytes as they arrive. The row
    // above keeps its own copy of the response, so changing this one doesn't affect it.
    large.sendLength = false;
    QTest::newRow("too large, streamed") << large << "/feed"
                                         << "larger than 64 KB";
    HttpResponder::Response slow;
    slow.hang = true;
    QTest::newRow("slow") << slow << "/feed"
                          << "did not answer";
    // Nothing needs to listen at the target: the message has to name the redirect, not a failed
    // connection.
    QTest::newRow("redirect to https") << redirect("https://127.0.0.1:1/feed") << "/feed"
                                       << "redirected";
    QTest::newRow("redirect to file") << redirect("file:///etc/passwd") << "/feed"
                                      << "redirected";
    QTest::newRow("redirect away from loopback") << redirect("http://example.org/feed") << "/feed"
                                                 << "redirected";
    // The feed's path leads back to itself, so only a limit on the number of redirects ends the
    // check.
    QTest::newRow("redirect loop") << redirect("/feed") << "/feed"
                                   << "too often";
    // userCheck() serves "/moved" with version 1.2, so the check is "found" only if the redirect
    // is followed.
    QTest::newRow("redirect within the feed's server") << redirect("/moved") << "/feed"
                                                       << "found";
    HttpResponder::Response missing;
    missing.status = 404;
    QTest::newRow("not found") << missing << "/feed"
                               << "status 404";
    // The response is a filler in this row and the next, as neither address is the responder's.
    // Unlike the responder's own address, these must be refused for their scheme.
    QTest::newRow("plain http elsewhere") << ok({}) << "http://example.org/feed"
                                          << "not an https address";
    QTest::newRow("ftp") << ok({}) << "ftp://127.0.0.1/feed"
                         << "not an https address";
}

void TestUpdater::userCheck()
{
    QFETCH(HttpResponder::Response, response);
    QFETCH(QString, address);
    QFETCH(QString, outcome);

    HttpResponder server;
    QVERIFY(server.listen());
    server.serve(QStringLiteral("/feed"), response);
    server.serve(QStringLiteral("/moved"), ok(feed("1.2")));
    TempSettings settings;
    // A leading slash marks a path on the responder, whose address is known only once it listens;
    // anything else is used as it stands.
    const QUrl feedAddress =
        address.startsWith(QLatin1Char('/')) ? server.url(address) : QUrl(address);
    Updater updater(settings.defaults(), options(feedAddress));
    QSignalSpy found(&updater, &Updater::updateFound);
    QSignalSpy current(&updater, &Updater::noUpdateFound);
    QSignalSpy failed(&updater, &Updater::checkFailed);
    QSignalSpy canCheck(&updater, &Updater::canCheckForUpdatesChanged);

    QVERIFY(!updater.canCheckForUpdates());
    updater.start();
    QVERIFY(updater.canCheckForUpdates());
    QVERIFY(!updater.lastUpdateCheckDate());
    updater.checkForUpdates();
    QVERIFY(!updater.canCheckForUpdates());
    // A second request while one runs is not taken.
    updater.checkForUpdates();

    // Waits for whichever of the three outcomes comes, so that an unexpected one fails at the
    // checks below instead of running out the wait.
    QTRY_COMPARE(found.size() + current.size() + failed.size(), 1);
    QVERIFY(updater.canCheckForUpdates());
    QCOMPARE(canCheck.last().at(0).toBool(), true);
    // Checked for every row, so a failed check has to record its date just like one that
    // succeeded.
    QVERIFY(updater.lastUpdateCheckDate());
    if (outcome == QLatin1String("found")) {
        // The first index picks the emission and the second its argument: argument 0 is the item,
        // argument 1 tells whether the user asked for the check.
        const auto item = found.at(0).at(0).value<UpdateFeed::Item>();
        QCOMPARE(item.version, QStringLiteral("1.2"));
        QCOMPARE(item.build, QStringLiteral("7"));
        QCOMPARE(item.page, QUrl(QStringLiteral("https://example.org/get")));
        QCOMPARE(item.notes, QStringLiteral("<b>Faster</b> & safer"));
        QCOMPARE(found.at(0).at(1).toBool(), true);
    } else if (outcome == QLatin1String("current")) {
        QCOMPARE(current.size(), 1);
    } else {
        QCOMPARE(failed.size(), 1);
        const QString message = failed.at(0).at(0).toString();
        QVERIFY2(message.contains(outcome), qPrintable(message));
    }
}

void TestUpdater::backgroundFailureIsOnlyLogged()
{
    HttpResponder server;
    QVERIFY(server.listen());
    server.serve(QStringLiteral("/feed"), ok("not json"));
    TempSettings settings;
    Updater updater(settings.defaults(), options(server.url(QStringLiteral("/feed"))));
    QSignalSpy found(&updater, &Updater::updateFound);
    QSignalSpy current(&updater, &Updater::noUpdateFound);
    QSignalSpy failed(&updater, &Updater::checkFailed);
    updater.start();

    // Has to be set before the check starts. It also makes the test fail if the warning never
    // comes, so the logging itself is tested.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("Background update check failed")));
    updater.checkForUpdatesInBackground();
    QVERIFY(!updater.canCheckForUpdates());
    // A background failure sends no signal, so being ready for another check is the sign that this
    // one has ended.
    QTRY_VERIFY(updater.canCheckForUpdates());
    // Shows that the feed was really asked, so the silence checked next isn't that of a check that
    // never ran.
    QCOMPARE(server.requests(QStringLiteral("/feed")), 1);
    QCOMPARE(found.size() + current.size() + failed.size(), 0);

    // A found update is reported, marked as not asked for.
    server.serve(QStringLiteral("/feed"), ok(feed("3")));
    updater.checkForUpdatesInBackground();
    QTRY_COMPARE(found.size(), 1);
    QCOMPARE(found.at(0).at(1).toBool(), false);
    // Nothing new: nothing to say.
    server.serve(QStringLiteral("/feed"), ok(feed("1.0")));
    updater.checkForUpdatesInBackground();
    // The third request, after the failed check and the one that found version 3. Waiting for it
    // first ensures that the readiness seen next belongs to this check.
    QTRY_COMPARE(server.requests(QStringLiteral("/feed")), 3);
    QTRY_VERIFY(updater.canCheckForUpdates());
    QCOMPARE(current.size(), 0);
}

// With an empty feed address start() has no effect, and both kinds of check do nothing: no signal,
// no failure, no date.
void TestUpdater::notConfigured()
{
    TempSettings settings;
    Updater updater(settings.defaults(), options(QUrl()));
    QSignalSpy canCheck(&updater, &Updater::canCheckForUpdatesChanged);
    QSignalSpy failed(&updater, &Updater::checkFailed);
    QVERIFY(!updater.isConfigured());
    updater.setAutomaticallyChecksForUpdates(true);
    updater.start();
    QVERIFY(!updater.isStarted());
    updater.checkForUpdates();
    updater.checkForUpdatesInBackground();
    QVERIFY(!updater.canCheckForUpdates());
    QCOMPARE(canCheck.size(), 0);
    QCOMPARE(failed.size(), 0);
    QVERIFY(!updater.lastUpdateCheckDate());
    // Its settings are kept all the same.
    updater.setUpdateCheckInterval(604800);
    // 604800 seconds are seven days. Reading through reopen() shows that the value was stored, not
    // just held by the updater.
    QCOMPARE(settings.reopen().integer(Settings::UpdaterCheckInterval), 604800);
    QCOMPARE(settings.reopen().boolean(Settings::UpdaterAutomaticChecks), true);
}

void TestUpdater::automaticCheckAtStartWhenDue()
{
    HttpResponder server;
    QVERIFY(server.listen());
    server.serve(QStringLiteral("/feed"), ok(feed("1.0")));
    TempSettings settings;
    settings->set(Settings::UpdaterAutomaticChecks, true);
    // Two days back, so the check is due at start under the default interval, which applies
    // because none is stored.
    settings->set(Settings::UpdaterLastCheck,
                  QDateTime::currentDateTimeUtc().addDays(-2).toString(Qt::ISODate));
    Updater updater(settings.defaults(), options(server.url(QStringLiteral("/feed"))));
    QCOMPARE(updater.updateCheckInterval(), Updater::DefaultCheckInterval);
    updater.start();
    QTRY_COMPARE(server.requests(QStringLiteral("/feed")), 1);
    QTRY_VERIFY(updater.canCheckForUpdates());
    // Without a new date the difference would be about 172800 seconds, the two days set above.
    QVERIFY(updater.lastUpdateCheckDate()->secsTo(QDateTime::currentDateTimeUtc()) < 60);
}

void TestUpdater::automaticCheckFromTimer()
{
    HttpResponder server;
    QVERIFY(server.listen());
    server.serve(QStringLiteral("/feed"), ok(feed("1.0")));
    TempSettings settings;
    settings->set(Settings::UpdaterAutomaticChecks, true);
    settings->set(Settings::UpdaterCheckInterval, 1);
    // Dated now, so that start() finds nothing due and the first request has to come from the
    // timer.
    settings->set(Settings::UpdaterLastCheck,
                  QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    Updater updater(settings.defaults(), options(server.url(QStringLiteral("/feed"))));
    updater.start();
    // Gives a check that start() might have queued the chance to go out before the count is
    // compared with 0.
    QCoreApplication::processEvents();
    QCOMPARE(server.requests(QStringLiteral("/feed")), 0);
    // Due a second after the last check, then again a second after that one.
    QTRY_COMPARE(server.requests(QStringLiteral("/feed")), 1);
    // A second request proves that the timer is set again after a check has finished.
    QTRY_COMPARE(server.requests(QStringLiteral("/feed")), 2);
}

void TestUpdater::turningChecksOnChecksWhenDue()
{
    HttpResponder server;
    QVERIFY(server.listen());
    server.serve(QStringLiteral("/feed"), ok(feed("1.0")));
    TempSettings settings;
    // The settings are empty: automatic checks are off, and with no last check on record one is
    // due as soon as they are turned on.
    Updater updater(settings.defaults(), options(server.url(QStringLiteral("/feed"))));
    QVERIFY(!updater.automaticallyChecksForUpdates());
    updater.start();
    updater.setAutomaticallyChecksForUpdates(true);
    QTRY_COMPARE(server.requests(QStringLiteral("/feed")), 1);
    QTRY_VERIFY(updater.canCheckForUpdates());
    QVERIFY(settings.reopen().boolean(Settings::UpdaterAutomaticChecks));
}

// No widgets are used, so a core application is enough and the test needs no display.
QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
