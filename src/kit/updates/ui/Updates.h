#pragma once

#include "kit/updates/UpdateSchedule.h"
#include "platform/Updater.h"

#include <QDateTime>
#include <QObject>
#include <functional>
#include <optional>

class Defaults;
class UpdaterController;

// The application's one handle on software updates: whether a check may start now (the
// menu command and the settings button follow canCheck), the user's schedule, the date of
// the last check, and a check started by hand.
//
// The schedule is kept under Settings::Schedule and turned into the updater's automatic
// checks: daily and weekly are automatic checks at that interval; atStart asks for one
// background check after each start; never asks for none. Without a configured update feed
// nothing is ever checked and canCheck stays false, but the schedule is still kept.
//
// Main thread only.
class Updates : public QObject {
    Q_OBJECT
public:
    // Called with true before the window of a check the user asked for shows, and with the
    // check's own flag before a found update shows.
    using BringForward = std::function<void(bool userInitiated)>;

    explicit Updates(BringForward bringForward, Defaults &settings,
                     Updater::Options options = Updater::Options(), QObject *parent = nullptr);
    ~Updates() override;

    // The one of the application, made on first use on the shared settings and the feed given
    // at build time; a check the user asked for brings the application to the front.
    static Updates &shared();

    bool canCheck() const { return m_canCheck; }
    UpdateSchedule schedule() const;
    void setSchedule(UpdateSchedule schedule);
    std::optional<QDateTime> lastCheck() const;
    // Checks now and shows the outcome; beeps when no check may start now.
    void checkNow();

    UpdaterController &controller() const { return *m_controller; }

Q_SIGNALS:
    void canCheckChanged(bool canCheck);
    void scheduleChanged(UpdateSchedule schedule);

private:
    void setCanCheck(bool canCheck);

    Defaults &m_settings;
    BringForward m_bringForward;
    UpdaterController *m_controller = nullptr;
    bool m_configured = false;
    bool m_canCheck = false;
};
