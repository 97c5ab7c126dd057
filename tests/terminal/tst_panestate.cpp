/*
 * Checks the rules a pane follows when its ssh ends, when output shows a password prompt and when
 * the server rings or notifies, without ssh or a window. Each table row is a short script of steps
 * that is played into a PaneState, and the state after the steps is compared with a trace or a
 * count. Time comes from a manual clock handed to the state, so delays pass only through advance()
 * and the tests need no waiting.
 */
#include "TempSettings.h"
#include "platform/Defaults.h"
#include "terminal/PaneState.h"
#include "terminal/TerminalSettings.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using Milliseconds = PaneState::Milliseconds;

namespace {

// Time that moves only when the test says so; what is scheduled runs as it comes due.
class ManualClock : public PaneState::Clock {
public:
    Milliseconds now() const override { return m_now; }
    // Nothing runs from here, not even with a delay of zero: the action is kept with its due time
    // until advance() is called.
    void after(Milliseconds delay, QObject *context, std::function<void()> action) override
    {
        m_due.append({m_now + delay, context, std::move(action)});
    }
    // Time jumps by the whole step first, so an action sees the end of the step as now(), not its
    // own due time. Among due actions the order is that of the list, not of the due times.
    void advance(Milliseconds by)
    {
        m_now += by;
        for (int i = 0; i < m_due.size();) {
            if (m_due[i].at > m_now) {
                ++i;
                continue;
            }
            // The entry leaves the list before it runs, because the action may schedule another
            // one and change the list under the loop. For the same reason the search begins again
            // at the front; something newly scheduled that is already due runs in the same step.
            Due due = m_due.takeAt(i);
            // The QPointer turns null when its object is destroyed, and the entry is then dropped
            // without running.
            if (due.context)
                due.action();
            i = 0;
        }
    }
    // Entries whose context is gone still count until their time comes.
    int pending() const { return int(m_due.size()); }

private:
    struct Due {
        Milliseconds at;
        QPointer<QObject> context;
        std::function<void()> action;
    };
    Milliseconds m_now = 1000s;
    QList<Due> m_due;
};

// Waiting is tested first, so a pane between two attempts reads as "retry1" whatever closed()
// says.
QString stateOf(const PaneState &state)
{
    if (state.retrying())
        return QStringLiteral("retry%1").arg(state.attempts());
    return state.closed() ? QStringLiteral("closed") : QStringLiteral("open");
}

} // namespace

class TestPaneState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Steps: "c<code>" ssh ended with that status ("cx": without one), "w<seconds>" time
    // passes, "stop" the bar's Stop, "r" the Reconnect button. The trace has the state after
    // each step: "open", "closed" or "retry<attempt>".
    void connectionClosed_data()
    {
        QTest::addColumn<bool>("autoReconnect");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("delay");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("trace");
        QTest::addColumn<int>("restarts");

        QTest::newRow("no attempts allowed") << true << 0 << 5 << "c255"
                                             << "closed" << 0;
        QTest::newRow("below 1 means none") << true << -3 << 5 << "c255"
                                            << "closed" << 0;
        QTest::newRow("automatic reconnection off") << false << 5 << 5 << "c255"
                                                    << "closed" << 0;
        // Status 3 comes from the remote shell, while ssh reports its own errors as 255. The five
        // seconds afterwards would bring out a reconnection scheduled by mistake.
        QTest::newRow("a shell's own exit") << true << 5 << 5 << "c3 w5"
                                            << "closed closed" << 0;
        QTest::newRow("exit 0") << true << 5 << 5 << "c0"
                                << "closed" << 0;
        QTest::newRow("no exit status") << true << 5 << 5 << "cx w5"
                                        << "closed closed" << 0;
        // After 4 s the 5 s delay is still running, and one more second restarts. Each new
        // connection is lost at once, so the count climbs to 5; the sixth loss closes the pane for
        // good, with five restarts made.
        QTest::newRow("defaults: five attempts, then closed")
            << true << 5 << 5 << "c255 w4 w1 c255 w5 c255 w5 c255 w5 c255 w5 c255 w5"
            << "retry1 retry1 open retry2 open retry3 open retry4 open retry5 open closed closed"
            << 5;
        // Two attempts are allowed. The second restart stays up for 31 s, so the next loss counts
        // as attempt 1 again, which makes 2 + 2 restarts before the pane closes.
        QTest::newRow("a long session starts a fresh count")
            << true << 2 << 5 << "c255 w5 c255 w5 w31 c255 w5 c255 w5 c255"
            << "retry1 open retry2 open open retry1 open retry2 open closed" << 4;
        // Neither the moment the attempt was due nor a further minute may reopen the pane.
        QTest::newRow("Stop during the delay") << true << 5 << 5 << "c255 stop w5 w60"
                                               << "retry1 closed closed closed" << 0;
        // The button restarts at once and the waiting attempt must not fire as well after 5 s, so
        // no automatic restart is counted. The next loss begins at attempt 1.
        QTest::newRow("Reconnect while waiting") << true << 5 << 5 << "c255 r w5 c255"
                                                 << "retry1 open open retry1" << 0;
        // The step of zero seconds is needed for the manual clock to run what is already due.
        QTest::newRow("negative delay counts as none") << true << 1 << -5 << "c255 w0 c255"
                                                       << "retry1 open closed" << 1;
    }
    void connectionClosed()
    {
        QFETCH(bool, autoReconnect);
        QFETCH(int, attempts);
        QFETCH(int, delay);
        QFETCH(QString, steps);
        QFETCH(QString, trace);
        QFETCH(int, restarts);

        TempSettings settings(TempSettings::ProductDefaults);
        settings->set(Settings::AutoReconnect, autoReconnect);
        settings->set(Settings::ReconnectAttempts, attempts);
        settings->set(Settings::ReconnectDelay, delay);
        auto clock = std::make_shared<ManualClock>();
        PaneState state(settings.defaults(), clock);
        QSignalSpy restarted(&state, &PaneState::restart);
        int manual = 0;

        QStringList states;
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            // Has to come before the test for "c" plus a number, which would also match "cx".
            if (step == QLatin1String("cx")) {
                state.connectionClosed(std::nullopt);
            } else if (step.startsWith(QLatin1Char('c'))) {
                state.connectionClosed(step.mid(1).toInt());
            } else if (step.startsWith(QLatin1Char('w'))) {
                clock->advance(std::chrono::seconds(step.mid(1).toInt()));
            } else if (step == QLatin1String("stop")) {
                state.stopRetrying();
            } else if (step == QLatin1String("r")) {
                state.reconnect(true);
                // The button goes through the same restart signal as the automatic attempts, so
                // its uses are counted to be taken off at the end.
                ++manual;
                QCOMPARE(state.attempts(), 0);
            }
            states << stateOf(state);
        }
        QCOMPARE(states.join(QLatin1Char(' ')), trace);
        QCOMPARE(restarted.size() - manual, restarts);
    }

    void aNewConnectionAtEachRestart()
    {
        TempSettings settings(TempSettings::ProductDefaults);
        PaneState state(settings.defaults(), std::make_shared<ManualClock>());
        const QUuid first = state.connection();
        state.connectionClosed(1);
        // The end of ssh keeps the connection's id; it is reconnecting that replaces it.
        QCOMPARE(state.connection(), first);
        state.reconnect(false);
        QVERIFY(state.connection() != first);
        QVERIFY(!state.closed());
    }

    // A pending reconnection dies with its pane.
    void aPendingReconnectionGoesWithThePane()
    {
        TempSettings settings(TempSettings::ProductDefaults);
        settings->set(Settings::AutoReconnect, true);
        auto clock = std::make_shared<ManualClock>();
        auto state = std::make_unique<PaneState>(settings.defaults(), clock);
        int restarts = 0;
        connect(state.get(), &PaneState::restart, this, [&restarts] { ++restarts; });
        state->connectionClosed(255);
        // Shows that a reconnection really is waiting, without which the zero at the end would
        // prove nothing.
        QCOMPARE(clock->pending(), 1);
        // Destroys the state while the clock, held by the test as well, still has the entry.
        state.reset();
        clock->advance(10s);
        QCOMPARE(restarts, 0);
    }

    // Steps: "p" output with the cursor at a prompt, "-" without, "n" Not Now. The trace has
    // asking (A) or not (.) after each step.
    void promptWatch_data()
    {
        QTest::addColumn<bool>("askPassword");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("trace");
        QTest::newRow("a prompt asks") << true << "- p p -"
                                       << ". A A .";
        // Not Now outlasts further output at the same prompt. Output without a prompt ends it, so
        // the last prompt asks again.
        QTest::newRow("Not Now holds while the prompt stands") << true << "p n p p - p"
                                                               << "A . . . . A";
        QTest::newRow("setting off") << false << "p p"
                                     << ". .";
    }
    void promptWatch()
    {
        QFETCH(bool, askPassword);
        QFETCH(QString, steps);
        QFETCH(QString, trace);
        TempSettings settings(TempSettings::ProductDefaults);
        settings->set(Settings::AskPassword, askPassword);
        PaneState state(settings.defaults(), std::make_shared<ManualClock>());
        QStringList states;
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            if (step == QLatin1String("n"))
                state.dismiss();
            else
                state.outputArrived(step == QLatin1String("p"));
            states << (state.asking() ? QStringLiteral("A") : QStringLiteral("."));
        }
        QCOMPARE(states.join(QLatin1Char(' ')), trace);
    }

    // Steps: "b" a bell, "n" a program's notification, "w<seconds>" time passes.
    void notify_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("watched");
        QTest::addColumn<bool>("onlyAway");
        QTest::addColumn<QString>("disabled"); // a setting switched off
        QTest::addColumn<int>("posted");

        QTest::newRow("two bells within 5 s") << "b w2 b" << false << true << "" << 1;
        // The limit belongs to the quiet time: the second bell is dropped at 5 s and passes at 6
        // s.
        QTest::newRow("exactly 5 s is within") << "b w5 b" << false << true << "" << 1;
        QTest::newRow("bells 6 s apart") << "b w6 b" << false << true << "" << 2;
        // Bells and notifications are held back separately, so a bell does not swallow the
        // notification right after it.
        QTest::newRow("a bell and a notification") << "b n" << false << true << "" << 2;
        QTest::newRow("two notifications") << "n w1 n" << false << true << "" << 1;
        QTest::newRow("bells switched off") << "b n" << false << true << "notifyBell" << 1;
        QTest::newRow("notifications switched off")
            << "b n" << false << true << "notifyServer" << 1;
        // The window being watched silences both kinds only while the setting to notify just when
        // away is on, as the next row shows.
        QTest::newRow("looking at the window") << "b n" << true << true << "" << 0;
        QTest::newRow("looking, but always notify") << "b n" << true << false << "" << 2;
    }
    void notify()
    {
        QFETCH(QString, steps);
        QFETCH(bool, watched);
        QFETCH(bool, onlyAway);
        QFETCH(QString, disabled);
        QFETCH(int, posted);
        TempSettings settings(TempSettings::ProductDefaults);
        settings->set(Settings::NotifyOnlyAway, onlyAway);
        if (!disabled.isEmpty())
            settings->set(disabled, false);
        auto clock = std::make_shared<ManualClock>();
        PaneState state(settings.defaults(), clock);
        Host host;
        host.address = QStringLiteral("db1.example");
        state.setHost(host);
        QSignalSpy notifications(&state, &PaneState::notification);
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            // Steps other than "w" send something: "b" with the bell flag set, anything else as a
            // program's notification.
            if (step.startsWith(QLatin1Char('w')))
                clock->advance(std::chrono::seconds(step.mid(1).toInt()));
            else
                state.notify(step == QLatin1String("b") ? QStringLiteral("Bell")
                                                        : QStringLiteral("Build: done"),
                             step == QLatin1String("b"), watched);
        }
        QCOMPARE(notifications.size(), posted);
        if (posted > 0) // named by the address while the server has no name
            QCOMPARE(notifications.first().first().toString(), QStringLiteral("db1.example"));
        // Nothing sent leaves the dates as they were.
        if (watched && onlyAway) {
            QVERIFY(!state.lastBell());
            QVERIFY(!state.lastServerNotice());
        }
    }
};

QTEST_GUILESS_MAIN(TestPaneState)
#include "tst_panestate.moc"
