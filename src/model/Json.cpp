/*
 * Turns JSON text and values into typed C++ values, throwing Json::DecodingError where the data
 * does not fit. Reading runs in layers: parseArray and parseObject turn bytes into a container,
 * optionalValue and requiredValue fetch a key and settle what absence and null mean, and the
 * converters check the type before they convert. string, optionalString and uuid join a lookup
 * with a converter. No state is kept between calls, and the key handed to a converter serves only
 * its error text.
 */
#include "model/Json.h"

#include <QJsonDocument>
#include <cmath>

namespace {

QString typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a flag");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    // Undefined ends up here, so the message still reads as a sentence: "holds nothing where a
    // string was expected".
    return QStringLiteral("nothing");
}

// Never returns, so a converter can go straight on to the conversion after its check. A text under
// "port" read by toInteger gives: "port" holds a string where an integer was expected.
[[noreturn]] void mismatch(const QJsonValue &value, const QString &key, const char *expected)
{
    throw Json::DecodingError(QStringLiteral("\"%1\" holds %2 where %3 was expected.")
                                  .arg(key, typeName(value), QLatin1String(expected)));
}

bool isHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

} // namespace

QUuid Json::toUuid(const QJsonValue &value, const QString &key)
{
    if (!value.isString())
        mismatch(value, key, "a UUID");
    // The length is tested first and ends the loop at once when wrong, so at(i) stays inside the
    // text. Dashes belong at 8, 13, 18 and 23, which gives groups of 8-4-4-4-12 digits; the form
    // with braces has 38 characters and fails.
    const QString text = value.toString();
    bool wellFormed = text.size() == 36;
    for (int i = 0; wellFormed && i < 36; ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        wellFormed = dash ? text.at(i) == QLatin1Char('-') : isHex(text.at(i));
    }
    // Checked before the conversion because QUuid::fromString reports malformed text only by
    // returning a null UUID, which would then pass as a real id.
    if (!wellFormed)
        throw DecodingError(QStringLiteral("\"%1\" is not a valid UUID: %2").arg(key, text));
    return QUuid::fromString(text);
}

QString Json::fromUuid(const QUuid &id)
{
    // QUuid prints lowercase digits, hence toUpper(); toUuid takes either case, so an id survives
    // the round trip.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QJsonValue> Json::optionalValue(const QJsonObject &object, const QString &key)
{
    const auto it = object.constFind(key);
    // Only absence and null count as no value: false, 0 and an empty string are returned as they
    // are.
    if (it == object.constEnd() || it->isNull())
        return std::nullopt;
    return *it;
}

QJsonValue Json::requiredValue(const QJsonObject &object, const QString &key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        throw DecodingError(QStringLiteral("The key \"%1\" is missing.").arg(key));
    if (it->isNull())
        throw DecodingError(QStringLiteral("The key \"%1\" holds null.").arg(key));
    return *it;
}

QString Json::toString(const QJsonValue &value, const QString &key)
{
    if (!value.isString())
        mismatch(value, key, "a string");
    return value.toString();
}

bool Json::toBool(const QJsonValue &value, const QString &key)
{
    if (!value.isBool())
        mismatch(value, key, "a flag");
    return value.toBool();
}

qint64 Json::toInteger(const QJsonValue &value, const QString &key)
{
    if (!value.isDouble())
        mismatch(value, key, "an integer");
    const double number = value.toDouble();
    // JSON numbers are read as doubles, which hold every whole number only up to 2^53, the limit
    // here. 5.0 passes as 5, while 5.5 is truncated to 5, differs and fails. The limit also keeps
    // the cast to qint64 in range.
    if (std::trunc(number) != number || std::abs(number) > 9.007199254740992e15)
        mismatch(value, key, "an integer");
    return qint64(number);
}

double Json::toNumber(const QJsonValue &value, const QString &key)
{
    if (!value.isDouble())
        mismatch(value, key, "a number");
    return value.toDouble();
}

QJsonObject Json::toObject(const QJsonValue &value, const QString &key)
{
    if (!value.isObject())
        mismatch(value, key, "an object");
    return value.toObject();
}

QJsonArray Json::toArray(const QJsonValue &value, const QString &key)
{
    if (!value.isArray())
        mismatch(value, key, "an array");
    return value.toArray();
}

QString Json::string(const QJsonObject &object, const QString &key, const QString &fallback)
{
    const auto value = optionalValue(object, key);
    // The fallback stands in for an absent key or null only; a value of another type still throws.
    return value ? toString(*value, key) : fallback;
}

std::optional<QString> Json::optionalString(const QJsonObject &object, const QString &key)
{
    const auto value = optionalValue(object, key);
    if (!value)
        return std::nullopt;
    return toString(*value, key);
}

QUuid Json::uuid(const QJsonObject &object, const QString &key)
{
    const auto value = optionalValue(object, key);
    // Each call without a stored id makes a different one, so reading the same record twice gives
    // two ids until the record is saved.
    return value ? toUuid(*value, key) : QUuid::createUuid();
}

namespace {
QJsonDocument parse(const QByteArray &data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // fromJson reports bad input through error rather than by throwing; without this check a
    // syntax error would reach the callers as a document that is merely not an array or object.
    if (error.error != QJsonParseError::NoError)
        throw Json::DecodingError(QStringLiteral("The data is not valid JSON: %1 at offset %2.")
                                      .arg(error.errorString())
                                      .arg(error.offset));
    return document;
}
} // namespace

QJsonArray Json::parseArray(const QByteArray &data)
{
    const QJsonDocument document = parse(data);
    // An empty array passes and gives an empty list; only another kind of document fails.
    if (!document.isArray())
        throw DecodingError(QStringLiteral("Expected an array of records."));
    return document.array();
}

QJsonObject Json::parseObject(const QByteArray &data)
{
    const QJsonDocument document = parse(data);
    if (!document.isObject())
        throw DecodingError(QStringLiteral("Expected an object."));
    return document.object();
}
