#pragma once

#include "model/HostStore.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class Defaults;

// The decisions of the server list window, free of widgets: which groups and servers show
// for a search, which groups are collapsed, what Return in the search field opens, what the
// list shows in place of rows, and when the reachability of the servers is checked again.
namespace ServerList {

// The servers of each group that match the search (Host::matches), in the store's order;
// groups left without a server are dropped. The unnamed group comes first when shown.
QList<HostStore::Group> shownGroups(const QList<HostStore::Group> &grouped, const QString &search);
// The shown servers of all groups, in display order.
QList<Host> shownHosts(const QList<HostStore::Group> &shown);

// The collapsed groups: the names stored one a line under "collapsedGroups", without empty
// lines. A stored value that is not text collapses nothing.
QStringList collapsedNames(const QString &stored);
QStringList collapsedNames(const Defaults &settings);
// Whether a group shows its servers: every group but a named one listed as collapsed.
bool isExpanded(const QStringList &collapsed, const QString &group);
// The collapsed names after expanding (every copy of the name goes) or collapsing (the
// name goes to the end) one group.
QStringList withExpanded(const QStringList &collapsed, const QString &group, bool expanded);
// Writes the change to "collapsedGroups". A stored value that is not text is first kept as
// a backup, so that nothing is lost.
void setExpanded(Defaults &settings, const QString &group, bool expanded);

// A server typed in the search field ([user@]server[:port]) with the default agent when it
// names none; none when the text is not such a server.
std::optional<Host> quickHost(const QString &search, const QString &defaultAgent);
// What Return in the search field opens: the one shown server; with none shown, the server
// typed in the field. None when two or more show or the text names no server.
std::optional<Host> submission(const QList<HostStore::Group> &shown, const QString &search,
                               const QString &defaultAgent);

// What the list shows over its rows.
struct Overlay {
    enum class Kind {
        None,         // some group shows
        NoServers,    // no server stored and nothing typed
        NoResults,    // nothing matches and the text names no server
        QuickConnect, // nothing matches; the text names a server to connect to
    };
    Kind kind = Kind::None;
    // The search text as typed (NoResults, QuickConnect).
    QString search;
    // The typed server with its agent filled in (QuickConnect).
    std::optional<Host> host;

    // The texts to show, translated. Empty where the kind has none.
    QString title() const;        // "No Servers Yet", "No Results for “…”", "Quick Connect"
    QString description() const;  // the line under the title
    QString symbol() const;       // the symbol name above the title
    QString connectLabel() const; // "Connect to …" (QuickConnect; the default button)
    QString saveLabel() const;    // "Save and Connect" (QuickConnect)

    bool operator==(const Overlay &) const = default;
};
Overlay overlay(int storedCount, const QList<HostStore::Group> &shown, const QString &search,
                const QString &defaultAgent);

// What the reachability checks follow: "address:port" of every stored server in store
// order while the dots are shown, else nothing. A new value starts a new check.
QStringList reachabilityKey(const QList<Host> &hosts, bool showStatus);

// Outside text (names, groups, typed text) on one line: tabs and line breaks become spaces.
QString plainLine(const QString &text);
// The second line of a row: "user@" when there is a user, the address, ":" and the port.
QString addressLine(const Host &host);
// The title of a row: the name, or the address when the name is empty.
QString title(const Host &host);

} // namespace ServerList
