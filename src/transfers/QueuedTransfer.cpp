/*
 * Turns unfinished transfers into JSON records in the settings and back, and decides whether a
 * record's partial data may still be used. Loading decodes the stored array record by record,
 * saving writes the whole list anew, and taking one server's records does both in turn: load,
 * split by host, store the rest. A file's stamp is compared for equality after a trip through
 * JSON, so the date conversions have to give back the same millisecond. The checks on a record's
 * temporary name and paths work on the text alone and touch neither the disk nor the server.
 */
#include "transfers/QueuedTransfer.h"

#include "files/LocalName.h"
#include "model/Json.h"
#include "model/StoredList.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "remote/LocalPaths.h"
#include "remote/RemoteOperations.h"
#include "remote/SFTPText.h"
#include "remote/TempName.h"
#include "transfers/TransferSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QTimeZone>
#include <cctype>
#include <cmath>
#include <sys/stat.h>

namespace {

// Dates are stored as seconds since 2001-01-01 00:00:00 UTC, with a fraction; this is that
// moment in milliseconds since 1970.
constexpr qint64 StoredEpochMs = 978307200000;
// About 31 million years either way: far beyond any file's date, and small enough that the
// milliseconds fit in 64 bits.
constexpr double LatestSeconds = 1e15;

// The subtraction is done in whole milliseconds before the change to double: 978307201500 becomes
// 1500 and is stored as 1.5. A date before 2001 is stored as a negative number.
double storedSeconds(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch() - StoredEpochMs) / 1000.0;
}

// QDateTime holds milliseconds: rounding to them gives back the date that was stored.
QDateTime dateFromStored(double seconds, const QString &key)
{
    // Must come before the rounding, which has no defined result for a value outside 64 bits. NaN
    // needs the first test, as it compares false with the limit. At the limit itself, 1e15 seconds
    // are 1e18 milliseconds, still below the 64-bit maximum of about 9.2e18.
    if (!std::isfinite(seconds) || std::abs(seconds) > LatestSeconds)
        throw Json::DecodingError(QStringLiteral("\"%1\" is out of range.").arg(key));
    // Cutting off instead of rounding could lose a millisecond: 1.005 * 1000.0 comes out just
    // under 1005 and would become 1004, and the stamp would no longer equal the file's.
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0) + StoredEpochMs,
                                          QTimeZone::utc());
}

QJsonObject toJson(const QueuedTransfer::Stamp &stamp)
{
    return {{QStringLiteral("size"), stamp.size},
            {QStringLiteral("modified"), storedSeconds(stamp.modified)}};
}

// Both members are required: half a stamp fails the whole record, as the error passes through
// queuedTransferFromJson up to load.
QueuedTransfer::Stamp stampFromJson(const QJsonValue &value, const QString &key)
{
    using namespace Json;
    const QJsonObject object = toObject(value, key);
    QueuedTransfer::Stamp stamp;
    stamp.size = required(object, QStringLiteral("size"), toInteger);
    stamp.modified = dateFromStored(required(object, QStringLiteral("modified"), toNumber),
                                    QStringLiteral("modified"));
    return stamp;
}

} // namespace

std::optional<QueuedTransfer::Stamp> QueuedTransfer::Stamp::of(const QString &localPath)
{
    // By the path's exact bytes (a server's name may hold bytes that are not UTF-8), and
    // through a link: its target is what a transfer reads. Regular files only.
    struct stat info {};
    if (::stat(LocalPaths::bytes(localPath).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    // Nanoseconds are cut to the milliseconds that QDateTime holds and the store keeps: 5 s and
    // 123456789 ns give 5123.
    const qint64 ms = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    return Stamp{qint64(info.st_size), QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)};
}

bool QueuedTransfer::resumes(const std::optional<Stamp> &from) const
{
    // A folder has no stamp (see Stamp::of), so its upload begins without one and passes here.
    // Once a stamp was recorded, a source that is now missing or unreadable counts as changed.
    return !source || (from && *source == *from);
}

std::optional<QString> QueuedTransfer::ownTemp() const
{
    if (!temp)
        return std::nullopt;
    if (upload) {
        // The expected name is built from the item's target: for local "/a/x.txt" and remote
        // "/srv", temp is tested against "/srv/x.txt".
        if (SFTP::isTempName(*temp, Paths::joined(remote, RemoteOperations::lastComponent(local))))
            return temp;
        return std::nullopt;
    }
    // Made as the downloads make it, whatever slashes the folder ends with.
    const QString prefix = QDir(local).filePath(QStringLiteral(".quillmere-"));
    // For local "/d" the prefix "/d/.quillmere-" has 14 characters, so only a temp of exactly 22
    // can pass.
    if (temp->size() != prefix.size() + 8 || !temp->startsWith(prefix))
        return std::nullopt;
    // Letting only hexadecimal digits through also keeps out slashes and dots, so the name can't
    // lead to another folder.
    for (const QChar c : QStringView(*temp).mid(prefix.size())) {
        // isxdigit is defined only for unsigned char values and EOF; a character beyond ASCII is
        // passed as 0, which is no digit, and so refuses the name.
        if (!std::isxdigit(c.unicode() < 128 ? int(c.unicode()) : 0))
            return std::nullopt;
    }
    return temp;
}

std::optional<QString> QueuedTransfer::refusal() const
{
    // An absent temp is a null pointer and is skipped. The first path with a control character
    // ends the search, so the message names just that one.
    for (const QString *path : {&local, &remote, temp ? &*temp : nullptr}) {
        if (path && LocalName::hasControl(*path))
            return QCoreApplication::translate("QueuedTransfer",
                                               "A saved transfer was not taken up again: the "
                                               "path “%1” holds a control character. It stays "
                                               "in the saved queue.")
                .arg(LocalName::coded(*path));
    }
    return std::nullopt;
}

QList<QueuedTransfer> QueuedTransfer::load(Defaults &settings)
{
    const QString key = Settings::FilesQueue;
    QJsonArray array;
    try {
        array = StoredList::array(settings, key);
    } catch (const Json::DecodingError &error) {
        // Has to happen before returning the empty list, which a caller may save back over the
        // unreadable value.
        StoredList::keepUndecodable(settings, key, error);
        return {};
    }
    // Record by record, so that one record a later release or a hand edit spoiled does not
    // cost the others; the whole text is kept before the next save drops the bad one.
    QList<QueuedTransfer> list;
    list.reserve(array.size());
    std::optional<Json::DecodingError> failure;
    for (const QJsonValue &element : array) {
        try {
            list.append(queuedTransferFromJson(Json::toObject(element, key)));
        } catch (const Json::DecodingError &error) {
            // The first error is enough, since the whole text is kept once for all bad records.
            // With the second of three spoiled, the first and third are returned.
            if (!failure)
                failure = error;
        }
    }
    if (failure)
        StoredList::keepUndecodable(settings, key, *failure);
    return list;
}

// Replaces the whole stored value: list must hold the records of every server, or the others' are
// lost.
void QueuedTransfer::save(const QList<QueuedTransfer> &list, Defaults &settings)
{
    if (list.isEmpty()) {
        settings.remove(Settings::FilesQueue);
        return;
    }
    const QJsonArray array =
        Json::encodeList(list, [](const QueuedTransfer &transfer) { return toJson(transfer); });
    settings.set(Settings::FilesQueue, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<QueuedTransfer> QueuedTransfer::take(const QUuid &host, Defaults &settings)
{
    QList<QueuedTransfer> taken;
    QList<QueuedTransfer> others;
    for (QueuedTransfer &transfer : load(settings))
        (transfer.host == host ? taken : others).append(std::move(transfer));
    // Runs even when no record matched. From here on the taken records exist only in the returned
    // list, so the caller has to store again what it doesn't finish with.
    save(others, settings);
    return taken;
}

QJsonObject toJson(const QueuedTransfer &transfer)
{
    // These five members are written for every record, and queuedTransferFromJson requires each of
    // them; the rest may be absent.
    QJsonObject object{{QStringLiteral("host"), Json::fromUuid(transfer.host)},
                       {QStringLiteral("upload"), transfer.upload},
                       {QStringLiteral("local"), transfer.local},
                       {QStringLiteral("remote"), transfer.remote},
                       {QStringLiteral("started"), transfer.started}};
    if (transfer.temp)
        object.insert(QStringLiteral("temp"), *transfer.temp);
    if (transfer.choice)
        object.insert(QStringLiteral("choice"), *transfer.choice);
    // An empty map is still written, as {}: a survey that found no files in the way stays distinct
    // from no survey at all.
    if (transfer.before) {
        QJsonObject before;
        for (auto it = transfer.before->cbegin(); it != transfer.before->cend(); ++it)
            before.insert(it.key(), toJson(it.value()));
        object.insert(QStringLiteral("before"), before);
    }
    if (transfer.source)
        object.insert(QStringLiteral("source"), toJson(*transfer.source));
    if (transfer.fresh)
        object.insert(QStringLiteral("fresh"), true);
    if (transfer.newThroughTemporaries)
        object.insert(QStringLiteral("newThroughTemporaries"), true);
    if (transfer.cleared)
        object.insert(QStringLiteral("cleared"), true);
    return object;
}

QueuedTransfer queuedTransferFromJson(const QJsonObject &object)
{
    using namespace Json;
    QueuedTransfer transfer;
    transfer.host = required(object, QStringLiteral("host"), toUuid);
    transfer.upload = required(object, QStringLiteral("upload"), toBool);
    transfer.local = required(object, QStringLiteral("local"), toString);
    transfer.remote = required(object, QStringLiteral("remote"), toString);
    transfer.temp = optionalString(object, QStringLiteral("temp"));
    transfer.choice = optionalString(object, QStringLiteral("choice"));
    transfer.started = required(object, QStringLiteral("started"), toBool);
    if (const auto before = optionalValue(object, QStringLiteral("before"))) {
        const QJsonObject stamps = toObject(*before, QStringLiteral("before"));
        QMap<QString, QueuedTransfer::Stamp> map;
        for (auto it = stamps.constBegin(); it != stamps.constEnd(); ++it)
            map.insert(it.key(), stampFromJson(it.value(), QStringLiteral("before")));
        transfer.before = std::move(map);
    }
    if (const auto source = optionalValue(object, QStringLiteral("source")))
        transfer.source = stampFromJson(*source, QStringLiteral("source"));
    // An absent flag keeps its default of false, while one of another type fails the record.
    if (const auto fresh = optionalValue(object, QStringLiteral("fresh")))
        transfer.fresh = toBool(*fresh, QStringLiteral("fresh"));
    if (const auto through = optionalValue(object, QStringLiteral("newThroughTemporaries")))
        transfer.newThroughTemporaries = toBool(*through, QStringLiteral("newThroughTemporaries"));
    if (const auto cleared = optionalValue(object, QStringLiteral("cleared")))
        transfer.cleared = toBool(*cleared, QStringLiteral("cleared"));
    // Paths go into sftp lines and local deletions: only what this application writes. One
    // with a control character still reads, so that the restore can say why it leaves the
    // record aside (refusal()).
    if (transfer.host.isNull())
        throw DecodingError(QStringLiteral("\"host\" is not a server."));
    // An empty path fails here too, as it has no leading slash.
    const auto checkPath = [](const QString &path, const QString &key) {
        if (!path.startsWith(QLatin1Char('/')))
            throw DecodingError(QStringLiteral("\"%1\" is not an absolute path.").arg(key));
    };
    checkPath(transfer.local, QStringLiteral("local"));
    checkPath(transfer.remote, QStringLiteral("remote"));
    if (transfer.temp)
        checkPath(*transfer.temp, QStringLiteral("temp"));
    return transfer;
}
