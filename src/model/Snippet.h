#pragma once

#include <QString>
#include <QUuid>

class QJsonObject;

// A command typed into a terminal with one click.
struct Snippet {
    QUuid id = QUuid::createUuid();
    QString name;
    QString command; // may hold several lines

    // The name, else the first non-empty line of the command (with "…" when more follow).
    QString title() const;

    bool operator==(const Snippet &) const = default;
};

QJsonObject toJson(const Snippet &snippet);
Snippet snippetFromJson(const QJsonObject &object);
