#pragma once

#include "platform/Failure.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QUuid>
#include <optional>

// Reading the saved records back from JSON. A key present with a value of the wrong type
// fails the whole record (and so the whole list being read) with a DecodingError; optional
// keys treat an absent key and null alike.
namespace Json {

class DecodingError : public ::Failure {
public:
    using ::Failure::Failure;
};

// The standard 36-character form only, either case; anything else fails.
QUuid toUuid(const QJsonValue &value, const QString &key);
QString fromUuid(const QUuid &id); // uppercase, as written by the original records

std::optional<QJsonValue> optionalValue(const QJsonObject &object, const QString &key);
QJsonValue requiredValue(const QJsonObject &object, const QString &key);

QString toString(const QJsonValue &value, const QString &key);
bool toBool(const QJsonValue &value, const QString &key);
qint64 toInteger(const QJsonValue &value, const QString &key);
double toNumber(const QJsonValue &value, const QString &key);
QJsonObject toObject(const QJsonValue &value, const QString &key);
QJsonArray toArray(const QJsonValue &value, const QString &key);

// The value of a key the record must have, read by one of the readers above (or toUuid):
// required(object, "id", toUuid).
template <typename Read> auto required(const QJsonObject &object, const QString &key, Read read)
{
    return read(requiredValue(object, key), key);
}

// Shorthands for optional keys with the value of a new record when absent.
QString string(const QJsonObject &object, const QString &key, const QString &fallback = {});
std::optional<QString> optionalString(const QJsonObject &object, const QString &key);
QUuid uuid(const QJsonObject &object, const QString &key); // a new one when absent

// Parses a whole document that must be an array (or object), else DecodingError.
QJsonArray parseArray(const QByteArray &data);
QJsonObject parseObject(const QByteArray &data);

// A list of records from an array, each by decode(object); any failure fails the list.
template <typename Record, typename Decode>
QList<Record> decodeList(const QJsonArray &array, const QString &key, Decode decode)
{
    QList<Record> list;
    list.reserve(array.size());
    for (const QJsonValue &element : array)
        list.append(decode(toObject(element, key)));
    return list;
}

template <typename Record, typename Encode>
QJsonArray encodeList(const QList<Record> &list, Encode encode)
{
    QJsonArray array;
    for (const Record &record : list)
        array.append(encode(record));
    return array;
}

} // namespace Json
