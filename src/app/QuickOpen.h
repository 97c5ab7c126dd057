#pragma once

#include "model/HostStore.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// The decisions of the Quick Open window, free of widgets: what it lists for a search, how
// far the highlight moves, and which server typed text connects to.
namespace QuickOpen {

// At most this many results show, however many match.
inline constexpr int ShownRows = 8;

// One result: a server, or one of its favourite folders.
struct Match {
    Host host;
    std::optional<Favorite> favorite;

    QUuid id() const { return favorite ? favorite->id : host.id; }
    bool operator==(const Match &) const = default;
};

// The matching servers (Host::matches) in the order of the groups, then, while anything at all
// is typed, the favourite folders of every server in that order: those of a matching server,
// and those whose name or path holds the text as typed (untrimmed), ignoring case. At most
// `limit` of them (all with a negative limit): the window shows only the first few, and a
// search over thousands of servers stops once it has them.
QList<Match> matches(const HostStore &store, const QString &search, qsizetype limit = -1);

// The highlight after Down (`step` 1) or Up (`step` -1), kept on the shown rows.
int moved(int selection, int step, int matchCount);

// The server typed text connects to when nothing matches: Host::quick, with the default key
// source when it names none. Never stored.
std::optional<Host> typed(const QString &search, const QString &defaultAgent);

} // namespace QuickOpen
