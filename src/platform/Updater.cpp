/*
 * Fetches the update feed when a timer or a caller asks, and reports by signal whether it names a
 * newer version than the running one. One check runs at a time: check() marks it as running,
 * request() sends, and finished() either follows a redirect through request() again or passes to
 * end(), which parses the feed, stores the time, emits the outcome and arms the next wait. A
 * failure on the way is kept in m_problem until end() reports it. No check runs before start() has
 * been called with a feed configured.
 */
#include "platform/Updater.h"

#include "platform/Defaults.h"
#include "platform/Logging.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#ifndef QUILLMERE_UPDATE_FEED
#define QUILLMERE_UPDATE_FEED ""
#endif
#ifndef QUILLMERE_VERSION
#define QUILLMERE_VERSION "0"
#endif

namespace {

// The longest single wait a QTimer takes; a later check is armed again when it fires.
constexpr qint64 LongestTimerMs = 24LL * 3600 * 1000;
// Counted over one check: five redirects are followed, the sixth ends it.
constexpr int MaximumRedirects = 5;

QDateTime now()
{
    return QDateTime::currentDateTimeUtc();
}

} // namespace

QUrl Updater::configuredFeed()
{
    return QUrl(QStringLiteral(QUILLMERE_UPDATE_FEED));
}

QString Updater::runningVersion()
{
    return QStringLiteral(QUILLMERE_VERSION);
}

Updater::Updater(Defaults &settings, QObject *parent) : Updater(settings, Options(), parent) {}

Updater::Updater(Defaults &settings, Options options, QObject *parent)
    : QObject(parent), m_settings(settings), m_options(std::move(options)),
      m_network(new QNetworkAccessManager(this)), m_scheduled(new QTimer(this)),
      m_deadline(new QTimer(this))
{
    m_scheduled->setSingleShot(true);
    connect(m_scheduled, &QTimer::timeout, this, [this] {
        // A wait cut to LongestTimerMs fires before the check is due, and then only the next part
        // of the wait is armed. With an interval of seven days the timer fires about once a day.
        if (isDue())
            checkForUpdatesInBackground();
        else
            scheduleNext();
    });
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] {
        fail(tr("The update server did not answer within %n seconds.", nullptr,
                m_options.timeoutMs / 1000));
    });
    m_settings.onChange({Settings::UpdaterAutomaticChecks, Settings::UpdaterCheckInterval}, this,
                        [this] { scheduleNext(); });
}

Updater::~Updater()
{
    if (m_reply) {
        // Disconnected first, since abort() makes the reply emit finished(), which would otherwise
        // run a slot of an object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

bool Updater::isConfigured() const
{
    return !m_options.feed.isEmpty();
}

void Updater::start()
{
    if (m_started || !isConfigured())
        return;
    // Set before the signal and scheduleNext(), which both depend on it.
    m_started = true;
    Q_EMIT canCheckForUpdatesChanged(canCheckForUpdates());
    scheduleNext();
}

bool Updater::canCheckForUpdates() const
{
    return m_started && !m_checking;
}

bool Updater::automaticallyChecksForUpdates() const
{
    return m_settings.get(Settings::UpdaterAutomaticChecks);
}

void Updater::setAutomaticallyChecksForUpdates(bool on)
{
    m_settings.set(Settings::UpdaterAutomaticChecks, on);
}

qint64 Updater::updateCheckInterval() const
{
    const qint64 seconds = m_settings.get(Settings::UpdaterCheckInterval);
    // A stored interval of 0 or less would make a check due again as soon as one ended, so the
    // default takes its place.
    return seconds > 0 ? seconds : DefaultCheckInterval;
}

void Updater::setUpdateCheckInterval(qint64 seconds)
{
    m_settings.set(Settings::UpdaterCheckInterval, seconds);
}

std::optional<QDateTime> Updater::lastUpdateCheckDate() const
{
    // An empty or unreadable stored date counts as no check so far, which isDue() takes as due.
    const QDateTime date =
        QDateTime::fromString(m_settings.get(Settings::UpdaterLastCheck), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

void Updater::checkForUpdatesInBackground()
{
    check(false);
}

void Updater::checkForUpdates()
{
    check(true);
}

bool Updater::allowed(const QUrl &address) const
{
    if (!address.isValid())
        return false;
    if (address.scheme() == QLatin1String("https"))
        return !address.host().isEmpty();
    if (address.scheme() != QLatin1String("http"))
        return false;
    // Plain HTTP only where nothing travels over a network: the tests' own feed.
    const QString host = address.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

void Updater::check(bool userInitiated)
{
    if (!canCheckForUpdates())
        return;
    m_checking = true;
    m_userInitiated = userInitiated;
    m_received.clear();
    m_problem.clear();
    // No scheduled check can fire during this one; end() arms the timer again.
    m_scheduled->stop();
    Q_EMIT canCheckForUpdatesChanged(false);

    const QUrl feed = m_options.feed;
    if (!allowed(feed)) {
        m_problem = tr("The update feed's address is not an https address.");
        // Reported on the next turn, as the outcome of a request would be.
        QTimer::singleShot(0, this, &Updater::end);
        return;
    }
    m_redirects = 0;
    // One deadline covers the whole check: request() doesn't restart it, so redirects share the
    // same time.
    m_deadline->start(m_options.timeoutMs);
    request(feed);
}

void Updater::request(const QUrl &address)
{
    // Redirects are followed here, so that each one is checked before anything is sent.
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;

    auto tooLarge = [this] {
        fail(tr("The update feed is larger than %1 KB.").arg(m_options.maximumBytes / 1024));
    };
    // A length announced in the headers stops an oversized feed before its body is read. The
    // header may be missing, so readyRead counts the received bytes as well.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply, tooLarge] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_options.maximumBytes)
            tooLarge();
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, tooLarge] {
        // Reads at most one byte over the limit: with a maximum of 1000 and 900 received, up to
        // 101 more, enough to show that the feed is too large without storing the rest.
        m_received += reply->read(m_options.maximumBytes + 1 - m_received.size());
        if (m_received.size() > m_options.maximumBytes)
            tooLarge();
    });
    connect(reply, &QNetworkReply::finished, this, &Updater::finished);
}

void Updater::fail(const QString &message)
{
    // Without a reply there is nothing to abort, and the first message stands, so a later cause
    // can't replace the one that stopped the request.
    if (!m_reply || !m_problem.isEmpty())
        return;
    m_problem = message;
    // finished() follows at once and ends the check.
    m_reply->abort();
}

void Updater::finished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    // Cleared first, so that fail() does nothing from here on; request() sets it again when a
    // redirect is followed.
    m_reply = nullptr;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (m_problem.isEmpty() && status >= 300 && status < 400 && target.isValid()) {
        const QUrl next = reply->url().resolved(target.toUrl());
        // The scheme must stay the same even where allowed() would take the target: an https feed
        // can't lead to http on this machine.
        if (next.scheme() != reply->url().scheme() || !allowed(next))
            m_problem = tr("The update feed was redirected to an address that is not allowed.");
        else if (++m_redirects > MaximumRedirects)
            m_problem = tr("The update feed was redirected too often.");
        else {
            // The body of the redirect's answer must not count towards the limit or be parsed as
            // part of the feed.
            m_received.clear();
            request(next);
            return;
        }
    }
    m_deadline->stop();
    // Bytes that came after the last readyRead are still in the reply and are held to the same
    // limit. A status of 0 means that no HTTP status arrived, so the reply's own error is reported
    // instead.
    if (m_problem.isEmpty()) {
        m_received += reply->readAll();
        if (m_received.size() > m_options.maximumBytes)
            m_problem =
                tr("The update feed is larger than %1 KB.").arg(m_options.maximumBytes / 1024);
        else if (status != 0 && status != 200)
            m_problem = tr("The update server answered with status %1.").arg(status);
        else if (reply->error() != QNetworkReply::NoError)
            m_problem = tr("Can't reach the update server: %1").arg(reply->errorString());
    }
    end();
}

void Updater::end()
{
    const bool userInitiated = m_userInitiated;
    std::optional<UpdateFeed::Item> found;
    if (m_problem.isEmpty()) {
        try {
            const UpdateFeed::Item item = UpdateFeed::parse(m_received);
            // The feed's version has passed parse() already, so no order here means that the
            // running version is not made of numbers and dots.
            const auto order = UpdateFeed::compareVersions(item.version, m_options.currentVersion);
            if (!order)
                m_problem = tr("The running version %1 can't be compared with the feed's.")
                                .arg(m_options.currentVersion);
            else if (*order > 0)
                found = item;
        } catch (const UpdateFeed::Failure &failure) {
            m_problem = failure.message();
        }
    }
    m_received.clear();
    // Stored after a failed check too, so that an unreachable server is asked again after a full
    // interval and not at once.
    m_settings.set(Settings::UpdaterLastCheck, now().toString(Qt::ISODate));
    // Cleared before canCheckForUpdates() is read for the signal, and before scheduleNext(), which
    // arms nothing while a check runs.
    m_checking = false;
    Q_EMIT canCheckForUpdatesChanged(canCheckForUpdates());

    // A check that the user asked for answers with a signal in each case; one in the background
    // emits only a found update and logs its failure.
    if (!m_problem.isEmpty()) {
        if (userInitiated)
            Q_EMIT checkFailed(m_problem);
        else
            qCWarning(lcApp) << "Background update check failed:" << m_problem;
    } else if (found) {
        Q_EMIT updateFound(*found, userInitiated);
    } else if (userInitiated) {
        Q_EMIT noUpdateFound();
    }
    scheduleNext();
}

bool Updater::isDue() const
{
    const auto last = lastUpdateCheckDate();
    return !last || last->addSecs(updateCheckInterval()) <= now();
}

void Updater::scheduleNext()
{
    m_scheduled->stop();
    if (!m_started || m_checking || !automaticallyChecksForUpdates())
        return;
    const auto last = lastUpdateCheckDate();
    // An overdue check gives a negative wait, raised to 0 below. One due in three days, 259200000
    // ms, is cut to 86400000, which also keeps the value within an int.
    const qint64 dueInMs = last ? now().msecsTo(last->addSecs(updateCheckInterval())) : 0;
    // A check that is due now runs on the next turn, so that whoever started the updater or
    // changed the schedule finishes first.
    m_scheduled->start(int(qBound<qint64>(0, dueInMs, LongestTimerMs)));
}
