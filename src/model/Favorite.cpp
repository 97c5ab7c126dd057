/*
 * Suggests names for bookmarked folders and converts bookmarks to and from JSON.
 */
#include "model/Favorite.h"

#include "model/Json.h"

const QSet<QString> &Favorite::webRoots()
{
    // All in lower case, because nameFor() lowers the folder name before it looks here.
    static const QSet<QString> names{QStringLiteral("public_html"), QStringLiteral("private_html"),
                                     QStringLiteral("htdocs"),      QStringLiteral("httpdocs"),
                                     QStringLiteral("www"),         QStringLiteral("html"),
                                     QStringLiteral("web"),         QStringLiteral("public")};
    return names;
}

// Takes the last piece of the path, or the one before it when the last is a web root:
// "/srv/shop/htdocs" gives "shop". If another favourite has that name already, the last two pieces
// are joined instead, here "shop/htdocs". A path without pieces, such as "/" or an empty one,
// gives "/".
QString Favorite::nameFor(const QString &path, const QList<Favorite> &besides)
{
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return QStringLiteral("/");
    const bool deep = pieces.size() >= 2;
    QString candidate = pieces.last();
    // The site's folder says more than "public_html".
    if (deep && webRoots().contains(candidate.toLower()))
        candidate = pieces.at(pieces.size() - 2);
    if (deep) {
        for (const Favorite &other : besides) {
            if (other.name == candidate)
                return pieces.at(pieces.size() - 2) + QLatin1Char('/') + pieces.last();
        }
    }
    return candidate;
}

QJsonObject toJson(const Favorite &favorite)
{
    QJsonObject object{{QStringLiteral("id"), Json::fromUuid(favorite.id)},
                       {QStringLiteral("host"), Json::fromUuid(favorite.host)},
                       {QStringLiteral("name"), favorite.name},
                       {QStringLiteral("path"), favorite.path}};
    // Without a paired folder the key is left out, not written as an empty text.
    if (favorite.local)
        object.insert(QStringLiteral("local"), *favorite.local);
    return object;
}

Favorite favoriteFromJson(const QJsonObject &object)
{
    using namespace Json;
    Favorite favorite;
    // Replaces the fresh id that the new object was made with, so a favourite keeps its identity
    // between runs.
    favorite.id = required(object, QStringLiteral("id"), toUuid);
    favorite.host = required(object, QStringLiteral("host"), toUuid);
    favorite.name = required(object, QStringLiteral("name"), toString);
    favorite.path = required(object, QStringLiteral("path"), toString);
    favorite.local = optionalString(object, QStringLiteral("local"));
    return favorite;
}
