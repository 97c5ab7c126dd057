#pragma once

#include "model/Host.h"

#include <QList>
#include <optional>
#include <vector>

class QJsonObject;

// A saved tree of panes: one pane connected to a server, or a split with its children.
struct SavedLayout {
    enum class Kind { Pane, Split };
    Kind kind = Kind::Pane;
    Host host;                         // a pane's server
    bool vertical = false;             // a split's orientation
    std::vector<SavedLayout> children; // a split's children, in order

    static SavedLayout pane(const Host &host);
    static SavedLayout split(bool vertical, std::vector<SavedLayout> children);

    // Only the fields of the case count: a split carries no server.
    bool operator==(const SavedLayout &other) const;
};

// What one terminal window shows; opens the window and is saved with the open windows.
struct Session {
    QUuid id = QUuid::createUuid();
    Host host;
    std::optional<SavedLayout> layout;
    std::optional<QList<double>> frame; // x, y, width, height; kept only when four
    std::optional<QString> view;        // "terminal", "files" or "both"
    std::optional<QString> path;        // server folder for the file side
    std::optional<QString> localPath;   // local folder for the file side

    bool operator==(const Session &) const = default;
};

QJsonObject toJson(const SavedLayout &layout);
SavedLayout savedLayoutFromJson(const QJsonObject &object);
QJsonObject toJson(const Session &session);
Session sessionFromJson(const QJsonObject &object);
