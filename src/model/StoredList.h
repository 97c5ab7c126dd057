#pragma once

#include "model/Json.h"

#include <QList>
#include <QString>

class Defaults;

// Lists of records kept as JSON text under one setting. A value that is present but does not
// decode (not text, not JSON, a record of the wrong shape) is never dropped: it is kept under
// "<key>-backup" (Defaults::keepBackup) before anything could write over it.
namespace StoredList {

// The array stored under key: empty when absent or empty; throws Json::DecodingError when
// the value is not text or not a JSON array.
QJsonArray array(const Defaults &settings, const QString &key);
// Logs why the value of key could not be read and keeps a copy of it.
void keepUndecodable(Defaults &settings, const QString &key, const Json::DecodingError &error);

// The records stored under key; throws Json::DecodingError when they do not decode.
template <typename Record>
QList<Record> decode(const Defaults &settings, const QString &key,
                     Record (*decodeRecord)(const QJsonObject &))
{
    return Json::decodeList<Record>(array(settings, key), key, decodeRecord);
}

// The records stored under key; a value that does not decode is kept and reads as empty.
template <typename Record>
QList<Record> load(Defaults &settings, const QString &key,
                   Record (*decodeRecord)(const QJsonObject &))
{
    try {
        return decode<Record>(settings, key, decodeRecord);
    } catch (const Json::DecodingError &error) {
        keepUndecodable(settings, key, error);
        return {};
    }
}

} // namespace StoredList
