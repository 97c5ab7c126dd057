/*
 * Reads a setting as a JSON array and, for a value a caller could not decode, has a backup made
 * and logs where it went.
 */
#include "model/StoredList.h"

#include "platform/Defaults.h"
#include "platform/Logging.h"

QJsonArray StoredList::array(const Defaults &settings, const QString &key)
{
    // Comes before the read, so that a value of another type is reported and cannot pass for an
    // empty list.
    if (!settings.holdsText(key))
        throw Json::DecodingError(QStringLiteral("The value is not text."));
    const QByteArray data = settings.data(key);
    if (data.isEmpty())
        return {};
    return Json::parseArray(data);
}

void StoredList::keepUndecodable(Defaults &settings, const QString &key,
                                 const Json::DecodingError &error)
{
    const QString backup = settings.keepBackup(key);
    qCWarning(lcApp).noquote() << "The stored" << key << "could not be read:" << error.message()
                               << "- its text is kept under" << backup;
}
