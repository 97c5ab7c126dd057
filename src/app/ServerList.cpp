/*
 * Filters the store's groups for a search and derives from the result what the window opens, shows
 * or writes back. Callers pass the output of shownGroups on to submission and overlay, which rely
 * on it being filtered by the same search text. The only state touched is the collapsed list in
 * the settings, read and rewritten as a whole; everything else depends on the arguments alone.
 */
#include "app/ServerList.h"

#include "app/ServerListSettings.h"
#include "platform/Defaults.h"
#include "platform/Text.h"

namespace {

// Supplies tr() with the translation context "ServerList" to the Overlay methods, which belong to
// a plain struct without a tr() of its own.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(ServerList)
};

} // namespace

namespace ServerList {

QList<HostStore::Group> shownGroups(const QList<HostStore::Group> &grouped, const QString &search)
{
    const QString query = Text::trimmedBlanks(search);
    // Blanks alone count as no search here, so every group with a server is kept, whereas
    // overlay() looks at the text untrimmed.
    if (query.isEmpty()) {
        QList<HostStore::Group> all = grouped;
        all.removeIf([](const HostStore::Group &group) { return group.hosts.isEmpty(); });
        return all;
    }
    QList<HostStore::Group> shown;
    for (const HostStore::Group &group : grouped) {
        // Starts with the group's name and no servers, so the name survives the filtering and the
        // store's order is kept.
        HostStore::Group kept{group.group, {}};
        for (const Host &host : group.hosts) {
            if (host.matches(query))
                kept.hosts.append(host);
        }
        if (!kept.hosts.isEmpty())
            shown.append(std::move(kept));
    }
    return shown;
}

QList<Host> shownHosts(const QList<HostStore::Group> &shown)
{
    QList<Host> hosts;
    for (const HostStore::Group &group : shown)
        hosts += group.hosts;
    return hosts;
}

QStringList collapsedNames(const QString &stored)
{
    return Text::splitBy(stored, [](QChar c) { return c == QLatin1Char('\n'); });
}

QStringList collapsedNames(const Defaults &settings)
{
    // The type is checked before reading, so a value of another type gives an empty list instead
    // of being converted to text and split into names.
    if (!settings.holdsText(Settings::CollapsedGroups))
        return {};
    return collapsedNames(settings.get(Settings::CollapsedGroups));
}

bool isExpanded(const QStringList &collapsed, const QString &group)
{
    // The unnamed group has no header to collapse it with.
    return group.isEmpty() || !collapsed.contains(group);
}

QStringList withExpanded(const QStringList &collapsed, const QString &group, bool expanded)
{
    // Dropping every copy before appending leaves the name in the list once at most. From A, B, A,
    // collapsing A gives B, A and expanding it gives B.
    QStringList names = collapsed;
    names.removeAll(group);
    if (!expanded)
        names.append(group);
    return names;
}

void setExpanded(Defaults &settings, const QString &group, bool expanded)
{
    if (group.isEmpty())
        return;
    // The backup has to come before set(), which overwrites the stored value. For a value that is
    // not text the list read next is empty, so the new value starts from no names.
    if (!settings.holdsText(Settings::CollapsedGroups))
        settings.keepBackup(Settings::CollapsedGroups);
    const QStringList names = withExpanded(collapsedNames(settings), group, expanded);
    settings.set(Settings::CollapsedGroups, names.join(QLatin1Char('\n')));
}

std::optional<Host> quickHost(const QString &search, const QString &defaultAgent)
{
    std::optional<Host> host = Host::quick(search);
    // An agent that the typed text already brought along is left as it is.
    if (host && host->agent.isEmpty())
        host->agent = defaultAgent;
    return host;
}

std::optional<Host> submission(const QList<HostStore::Group> &shown, const QString &search,
                               const QString &defaultAgent)
{
    // `only` ends up at the first server of the last group that has any, which is the single shown
    // server only if the count is 1. It points into `shown`, and the return copies the server out.
    qsizetype count = 0;
    const Host *only = nullptr;
    for (const HostStore::Group &group : shown) {
        count += group.hosts.size();
        if (!group.hosts.isEmpty())
            only = &group.hosts.first();
    }
    if (count == 1)
        return *only;
    if (count > 1)
        return std::nullopt;
    return quickHost(search, defaultAgent);
}

Overlay overlay(int storedCount, const QList<HostStore::Group> &shown, const QString &search,
                const QString &defaultAgent)
{
    // Exactly as typed: a lone space is a search that finds nothing.
    if (storedCount == 0 && search.isEmpty())
        return {Overlay::Kind::NoServers, {}, {}};
    // One non-empty group is enough for no overlay, so the typed text is parsed only when no row
    // shows.
    for (const HostStore::Group &group : shown) {
        if (!group.hosts.isEmpty())
            return {};
    }
    std::optional<Host> host = quickHost(search, defaultAgent);
    if (!host)
        return {Overlay::Kind::NoResults, search, {}};
    return {Overlay::Kind::QuickConnect, search, std::move(host)};
}

QString Overlay::title() const
{
    // The switch has no default, so a compiler can warn when a new Kind is left out; the return
    // after it covers values outside the enum.
    switch (kind) {
    case Kind::None:
        return {};
    case Kind::NoServers:
        return Texts::tr("No Servers Yet");
    case Kind::NoResults:
        return Texts::tr("No Results for “%1”").arg(plainLine(search));
    case Kind::QuickConnect:
        return Texts::tr("Quick Connect");
    }
    return {};
}

QString Overlay::description() const
{
    switch (kind) {
    case Kind::NoServers:
        return Texts::tr("Click + to add a server, or type user@server in the search field.");
    case Kind::NoResults:
        return {};
    case Kind::QuickConnect:
        return Texts::tr("No server found matching \"%1\".").arg(plainLine(search));
    case Kind::None:
        break;
    }
    return {};
}

QString Overlay::symbol() const
{
    switch (kind) {
    case Kind::NoServers:
        return QStringLiteral("terminal");
    case Kind::NoResults:
        return QStringLiteral("magnifyingglass");
    case Kind::QuickConnect:
        return QStringLiteral("bolt.horizontal");
    case Kind::None:
        break;
    }
    return {};
}

QString Overlay::connectLabel() const
{
    if (kind != Kind::QuickConnect)
        return {};
    return Texts::tr("Connect to %1").arg(plainLine(search));
}

QString Overlay::saveLabel() const
{
    if (kind != Kind::QuickConnect)
        return {};
    return Texts::tr("Save and Connect");
}

QStringList reachabilityKey(const QList<Host> &hosts, bool showStatus)
{
    QStringList key;
    if (!showStatus)
        return key;
    // The name, user and agent are not part of an entry, so editing them leaves the key equal,
    // while a new address, port or order changes it.
    key.reserve(hosts.size());
    for (const Host &host : hosts)
        key.append(host.address + QLatin1Char(':') + QString::number(host.port));
    return key;
}

QString title(const Host &host)
{
    return plainLine(host.name.isEmpty() ? host.address : host.name);
}

QString addressLine(const Host &host)
{
    // User "root", address "db" and port 22 give "root@db:22"; without a user the line is "db:22".
    QString line;
    if (!host.user.isEmpty())
        line = host.user + QLatin1Char('@');
    line += host.address + QLatin1Char(':') + QString::number(host.port);
    return plainLine(line);
}

QString plainLine(const QString &text)
{
    // Works on a copy and replaces characters one for one, so the length stays the same and two
    // breaks in a row become two spaces.
    QString line = text;
    for (QChar &c : line) {
        if (c == QLatin1Char('\t') || Text::isLineBreak(c))
            c = QLatin1Char(' ');
    }
    return line;
}

} // namespace ServerList
