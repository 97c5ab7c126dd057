#pragma once

#include "platform/Setting.h"
#include "platform/UpdateFeed.h"

#include <QDateTime>
#include <QLatin1StringView>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <optional>

class Defaults;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// The updater's own settings: its automatic checks and their interval in seconds, and when it
// last looked (ISO 8601 date and time). Each key is spelled as every earlier version stored it.
namespace Settings {
inline constexpr Setting<bool> UpdaterAutomaticChecks{"updaterAutomaticChecks"};
inline constexpr Setting<qint64> UpdaterCheckInterval{"updaterCheckInterval"};
inline constexpr Setting<QString> UpdaterLastCheck{"updaterLastCheck"};
} // namespace Settings

// Checks for a newer release by reading the update feed (see UpdateFeed). The feed address
// is given at build time (CMake cache QUILLMERE_UPDATE_FEED); a build without one is "not
// configured": it is never started and never checks.
//
// The feed is read over HTTPS only (plain HTTP to a loopback address alone, for tests),
// at most 64 KB within 30 seconds, and a redirect must keep the scheme. What it names is
// only ever shown; the release page opens in the browser when the user asks.
//
// Automatic checks, when on, run whenever the interval has passed since the last check: at
// start and from a timer. One check runs at a time; canCheckForUpdates() is false meanwhile.
// Lives on the main thread.
class Updater : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 DefaultCheckInterval = 86400;

    struct Options {
        // Empty: not configured.
        QUrl feed = configuredFeed();
        // The running release, compared with the feed's version.
        QString currentVersion = runningVersion();
        qint64 maximumBytes = 64 * 1024;
        int timeoutMs = 30000;
    };

    // The address given at build time; empty when none was.
    static QUrl configuredFeed();
    static QString runningVersion();

    explicit Updater(Defaults &settings, QObject *parent = nullptr);
    Updater(Defaults &settings, Options options, QObject *parent = nullptr);
    ~Updater() override;

    bool isConfigured() const;
    // Starts checking on the schedule; does nothing when not configured.
    void start();
    bool isStarted() const { return m_started; }

    // Started and no check running.
    bool canCheckForUpdates() const;
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);
    // In seconds.
    qint64 updateCheckInterval() const;
    void setUpdateCheckInterval(qint64 seconds);
    std::optional<QDateTime> lastUpdateCheckDate() const;

    // A check nobody waits for: a found update is reported, failures only logged.
    void checkForUpdatesInBackground();
    // A check the user asked for: every outcome is reported.
    void checkForUpdates();

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);
    void updateFound(const UpdateFeed::Item &item, bool userInitiated);
    // Only for checks the user asked for.
    void noUpdateFound();
    void checkFailed(const QString &message);

private:
    void check(bool userInitiated);
    void request(const QUrl &address);
    void fail(const QString &message);
    void finished();
    void end();
    void scheduleNext();
    bool isDue() const;
    bool allowed(const QUrl &address) const;

    Defaults &m_settings;
    Options m_options;
    QNetworkAccessManager *m_network = nullptr;
    QTimer *m_scheduled = nullptr;
    QTimer *m_deadline = nullptr;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_received;
    QString m_problem;
    bool m_started = false;
    int m_redirects = 0;
    bool m_checking = false;
    bool m_userInitiated = false;
};
