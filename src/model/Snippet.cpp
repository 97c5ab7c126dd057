/*
 * Gives a snippet the title it is listed under and converts it to JSON and back under three fixed
 * keys.
 */
#include "model/Snippet.h"

#include "model/Json.h"
#include "platform/Text.h"

QString Snippet::title() const
{
    if (!name.isEmpty())
        return name;
    // SkipEmptyParts drops empty lines first, so "\nls\npwd" gives "ls" and "pwd" and the title
    // "ls…"; a command of line breaks alone leaves no line and so no title.
    const QStringList lines = command.split(Text::lineBreaks(), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return {};
    return lines.size() == 1 ? lines.first() : lines.first() + QStringLiteral("\u2026");
}

QJsonObject toJson(const Snippet &snippet)
{
    return {{QStringLiteral("id"), Json::fromUuid(snippet.id)},
            {QStringLiteral("name"), snippet.name},
            {QStringLiteral("command"), snippet.command}};
}

Snippet snippetFromJson(const QJsonObject &object)
{
    Snippet snippet;
    snippet.id = Json::uuid(object, QStringLiteral("id"));
    snippet.name = Json::string(object, QStringLiteral("name"));
    snippet.command = Json::string(object, QStringLiteral("command"));
    return snippet;
}
