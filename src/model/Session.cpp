/*
 * Turns sessions and their pane layouts into JSON objects and back. A layout is a tree: panes
 * carry a host, splits a direction and child layouts, so writing, reading and comparing all
 * recurse down to the panes. Writer and reader must agree on every key: one renamed on a single
 * side makes stored sessions lose that part or fail to load. Reading a session requires its id and
 * host; the other parts may be absent.
 */
#include "model/Session.h"

#include "model/Json.h"

SavedLayout SavedLayout::pane(const Host &host)
{
    SavedLayout layout;
    layout.kind = Kind::Pane;
    layout.host = host;
    return layout;
}

SavedLayout SavedLayout::split(bool vertical, std::vector<SavedLayout> children)
{
    SavedLayout layout;
    layout.kind = Kind::Split;
    layout.vertical = vertical;
    layout.children = std::move(children);
    return layout;
}

// Counts only the fields the kind uses: a pane with a leftover direction or children still equals
// another pane of the same host. Children compare in order, so swapping two different ones makes a
// split unequal.
bool SavedLayout::operator==(const SavedLayout &other) const
{
    if (kind != other.kind)
        return false;
    if (kind == Kind::Pane)
        return host == other.host;
    return vertical == other.vertical && children == other.children;
}

// The single outer key names the kind, as in {"split": {"vertical": true, "children": [{"pane":
// {"_0": …}}]}}.
QJsonObject toJson(const SavedLayout &layout)
{
    if (layout.kind == SavedLayout::Kind::Pane)
        return {{QStringLiteral("pane"), QJsonObject{{QStringLiteral("_0"), toJson(layout.host)}}}};
    QJsonArray children;
    for (const SavedLayout &child : layout.children)
        children.append(toJson(child));
    return {{QStringLiteral("split"), QJsonObject{{QStringLiteral("vertical"), layout.vertical},
                                                  {QStringLiteral("children"), children}}}};
}

SavedLayout savedLayoutFromJson(const QJsonObject &object)
{
    using namespace Json;
    const bool pane = object.contains(QStringLiteral("pane"));
    const bool split = object.contains(QStringLiteral("split"));
    // Equal flags mean neither key or both: {} and an object with "pane" and "split" are refused
    // alike, as neither settles the kind. Unrelated keys are ignored.
    if (pane == split)
        throw DecodingError(QStringLiteral("Invalid number of keys found, expected one."));
    if (pane) {
        const QJsonObject body =
            toObject(object.value(QStringLiteral("pane")), QStringLiteral("pane"));
        return SavedLayout::pane(hostFromJson(required(body, QStringLiteral("_0"), toObject)));
    }
    const QJsonObject body =
        toObject(object.value(QStringLiteral("split")), QStringLiteral("split"));
    const bool vertical = required(body, QStringLiteral("vertical"), toBool);
    std::vector<SavedLayout> children;
    // An exception from one child abandons the whole layout, and with it the session being read.
    for (const QJsonValue &child : required(body, QStringLiteral("children"), toArray))
        children.push_back(savedLayoutFromJson(toObject(child, QStringLiteral("children"))));
    return SavedLayout::split(vertical, std::move(children));
}

QJsonObject toJson(const Session &session)
{
    QJsonObject object{{QStringLiteral("id"), Json::fromUuid(session.id)},
                       {QStringLiteral("host"), toJson(session.host)}};
    if (session.layout)
        object.insert(QStringLiteral("layout"), toJson(*session.layout));
    // Holds the reader's rule on writing too: a frame of three numbers is left out, and the rest
    // of the session is still stored.
    if (session.frame && session.frame->size() == 4) {
        QJsonArray frame;
        for (double number : *session.frame)
            frame.append(number);
        object.insert(QStringLiteral("frame"), frame);
    }
    if (session.view)
        object.insert(QStringLiteral("view"), *session.view);
    if (session.path)
        object.insert(QStringLiteral("path"), *session.path);
    if (session.localPath)
        object.insert(QStringLiteral("localPath"), *session.localPath);
    return object;
}

Session sessionFromJson(const QJsonObject &object)
{
    using namespace Json;
    Session session;
    session.id = required(object, QStringLiteral("id"), toUuid);
    session.host = hostFromJson(required(object, QStringLiteral("host"), toObject));
    if (const auto layout = optionalValue(object, QStringLiteral("layout")))
        session.layout = savedLayoutFromJson(toObject(*layout, QStringLiteral("layout")));
    if (const auto frame = optionalValue(object, QStringLiteral("frame"))) {
        QList<double> numbers;
        for (const QJsonValue &number : toArray(*frame, QStringLiteral("frame")))
            numbers << toNumber(number, QStringLiteral("frame"));
        // x, y, width, height: anything else cannot place a window.
        if (numbers.size() == 4)
            session.frame = numbers;
    }
    session.view = optionalString(object, QStringLiteral("view"));
    session.path = optionalString(object, QStringLiteral("path"));
    session.localPath = optionalString(object, QStringLiteral("localPath"));
    return session;
}
