/*
 * Turns the feed's JSON bytes into an Item, throwing Failure at the first field that can't be
 * used, and puts version strings in order. Both jobs check versions through the same helper, so a
 * version that parse() accepts can also be compared.
 */
#include "platform/UpdateFeed.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QRegularExpression>

namespace {

struct FeedMessages {
    Q_DECLARE_TR_FUNCTIONS(UpdateFeed)
};

std::optional<QList<qulonglong>> segments(const QString &version)
{
    // At most nine digits a segment, so toULongLong() can't overflow; "1..2", "v1.2" and an empty
    // string don't match.
    static const QRegularExpression numeric(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9})*$"));
    if (!numeric.match(version).hasMatch())
        return std::nullopt;
    QList<qulonglong> parts;
    for (const QString &part : version.split(QLatin1Char('.')))
        parts.append(part.toULongLong());
    return parts;
}

// A text field, or a number written as text (feeds written by hand give builds as numbers).
QString text(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // Fifteen significant digits write a build given as 142 as "142", with no decimal point or
    // exponent.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    return {};
}

} // namespace

namespace UpdateFeed {

Item parse(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw Failure(FeedMessages::tr("The update feed is not a JSON object."));
    const QJsonObject object = document.object();

    Item item;
    // A version given as a JSON number reads as an empty string here and is refused below.
    item.version = object.value(QLatin1String("version")).toString().trimmed();
    if (!segments(item.version))
        throw Failure(
            FeedMessages::tr("The update feed gives no version made of numbers and dots."));
    item.page = QUrl(object.value(QLatin1String("page")).toString(), QUrl::StrictMode);
    if (!item.page.isValid() || item.page.scheme() != QLatin1String("https") ||
        item.page.host().isEmpty())
        throw Failure(FeedMessages::tr("The update feed's download page is not an https address."));
    item.build = text(object.value(QLatin1String("build")));
    item.notes = object.value(QLatin1String("notes")).toString();
    return item;
}

std::optional<int> compareVersions(const QString &left, const QString &right)
{
    const auto a = segments(left);
    const auto b = segments(right);
    if (!a || !b)
        return std::nullopt;
    for (qsizetype i = 0; i < qMax(a->size(), b->size()); ++i) {
        // Past the end of the shorter list value() gives 0. Segments compare as numbers: "1.10"
        // against "1.9.3" differs at index 1, where 10 is more than 9, so the result is 1.
        const qulonglong x = a->value(i, 0);
        const qulonglong y = b->value(i, 0);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace UpdateFeed
