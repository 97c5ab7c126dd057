/*
 * Joins the stored schedule, the updater and the windows that show its results. The constructor
 * sets the updater from the schedule, and setSchedule() does so again on a change. The updater's
 * readiness comes back through queued calls into setCanCheck(), and checkNow() relies on that
 * cached flag. Without a feed the updater is left unset, while the schedule can still be read and
 * changed.
 */
#include "kit/updates/ui/Updates.h"

#include "kit/AppSettings.h"
#include "kit/ui/Activation.h"
#include "platform/Defaults.h"
#include "platform/ui/UpdaterController.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

Updates::Updates(BringForward bringForward, Defaults &settings, Updater::Options options,
                 QObject *parent)
    : QObject(parent), m_settings(settings), m_bringForward(std::move(bringForward))
{
    // Read before the options are moved into the controller on the next line.
    m_configured = !options.feed.isEmpty();
    m_controller = new UpdaterController(m_configured, settings, std::move(options), this);
    Updater &updater = m_controller->updater();

    // The updater's report arrives on a later turn, its first value included, so canCheck is
    // false at least until the event loop runs.
    auto follow = [this] {
        setCanCheck(m_configured && m_controller->updater().canCheckForUpdates());
    };
    connect(&updater, &Updater::canCheckForUpdatesChanged, this, follow, Qt::QueuedConnection);
    QTimer::singleShot(0, this, follow);

    connect(m_controller, &UpdaterController::willHandleShowingUpdate, this,
            [this](bool willShow, const UpdateFeed::Item &, bool userInitiated) {
                if (willShow && m_bringForward)
                    m_bringForward(userInitiated);
            });
    // The only place that emits scheduleChanged: setSchedule() just writes the setting and leaves
    // the signal to this.
    m_settings.onChange(Settings::Schedule, this, [this] { Q_EMIT scheduleChanged(schedule()); });

    if (!m_configured)
        return;
    const UpdateSchedule current = schedule();
    updater.setAutomaticallyChecksForUpdates(current.automaticChecks());
    if (const auto interval = current.interval())
        updater.setUpdateCheckInterval(*interval);
    // AtStart has automatic checks off and no interval, so its one check is asked for here, once
    // the event loop runs.
    if (schedule() == UpdateSchedule::AtStart) {
        QTimer::singleShot(0, this,
                           [this] { m_controller->updater().checkForUpdatesInBackground(); });
    }
}

Updates::~Updates() = default;

Updates &Updates::shared()
{
    // Becomes null when the application object deletes its child, so a stale pointer is never
    // returned.
    static QPointer<Updates> one;
    if (!one) {
        auto bringForward = [](bool userInitiated) {
            if (!userInitiated)
                return;
            // With no active window, the first visible top-level one stands in.
            QWidget *window = QApplication::activeWindow();
            if (!window) {
                for (QWidget *each : QApplication::topLevelWidgets()) {
                    if (each->isVisible() && each->isWindow()) {
                        window = each;
                        break;
                    }
                }
            }
            Activation::becomeRegular(window);
        };
        // Goes with the application object, before the network layer does.
        one = new Updates(bringForward, Defaults::shared(), Updater::Options(), qApp);
    }
    return *one;
}

UpdateSchedule Updates::schedule() const
{
    if (const auto stored = m_settings.find(Settings::Schedule))
        return *stored;
    // With nothing stored, the updater's own flag decides: on reads as Daily, whatever its
    // interval is.
    return m_controller->updater().automaticallyChecksForUpdates() ? UpdateSchedule::Daily
                                                                   : UpdateSchedule::Never;
}

void Updates::setSchedule(UpdateSchedule schedule)
{
    Updater &updater = m_controller->updater();
    updater.setAutomaticallyChecksForUpdates(schedule.automaticChecks());
    if (const auto interval = schedule.interval())
        updater.setUpdateCheckInterval(*interval);
    // Last, so that whoever hears of the change reads the updater's new settings too.
    m_settings.set(Settings::Schedule, schedule);
}

std::optional<QDateTime> Updates::lastCheck() const
{
    return m_controller->updater().lastUpdateCheckDate();
}

void Updates::checkNow()
{
    if (!m_canCheck) {
        QApplication::beep();
        return;
    }
    if (m_bringForward)
        m_bringForward(true);
    m_controller->checkForUpdates();
}

void Updates::setCanCheck(bool canCheck)
{
    // Several reports with the same value give one signal at most.
    if (canCheck == m_canCheck)
        return;
    m_canCheck = canCheck;
    Q_EMIT canCheckChanged(canCheck);
}
