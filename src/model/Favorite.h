#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

class QJsonObject;

// A bookmarked server folder, optionally paired with a local folder.
struct Favorite {
    QUuid id = QUuid::createUuid();
    QUuid host;
    QString name;
    QString path;
    std::optional<QString> local; // home folder written as "~"

    // Folder names that usually hold a web site's files.
    static const QSet<QString> &webRoots();
    // The default name of a new favourite for path, beside the given favourites.
    static QString nameFor(const QString &path, const QList<Favorite> &besides);

    bool operator==(const Favorite &) const = default;
};

QJsonObject toJson(const Favorite &favorite);
Favorite favoriteFromJson(const QJsonObject &object);
