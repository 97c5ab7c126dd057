#include "app/QuickOpen.h"

#include <QHash>
#include <algorithm>

namespace QuickOpen {

QList<Match> matches(const QList<HostStore::Group> &grouped, const QList<Favorite> &favorites,
                     const QString &search)
{
    QList<Match> servers;
    QList<const Host *> matching;
    for (const HostStore::Group &group : grouped) {
        for (const Host &host : group.hosts) {
            if (host.matches(search)) {
                servers.append({host, std::nullopt});
                matching.append(&host);
            }
        }
    }
    // Favourite folders only while something is typed, even if it is blanks alone.
    if (search.isEmpty() || favorites.isEmpty())
        return servers;

    // Each server's favourites once, in the store's order, instead of a pass over all of them
    // per server.
    QHash<QUuid, QList<const Favorite *>> byHost;
    for (const Favorite &favorite : favorites)
        byHost[favorite.host].append(&favorite);

    QList<Match> result = servers;
    auto matchIt = matching.cbegin();
    for (const HostStore::Group &group : grouped) {
        for (const Host &host : group.hosts) {
            const bool serverMatches = matchIt != matching.cend() && *matchIt == &host;
            if (serverMatches)
                ++matchIt;
            const auto own = byHost.constFind(host.id);
            if (own == byHost.cend())
                continue;
            for (const Favorite *favorite : *own) {
                if (serverMatches || favorite->name.contains(search, Qt::CaseInsensitive) ||
                    favorite->path.contains(search, Qt::CaseInsensitive))
                    result.append({host, *favorite});
            }
        }
    }
    return result;
}

QList<Match> matches(const HostStore &store, const QString &search)
{
    return matches(store.grouped(), store.favorites(), search);
}

int moved(int selection, int step, int matchCount)
{
    const int last = std::max(std::min(matchCount, ShownRows) - 1, 0);
    return std::clamp(selection + step, 0, last);
}

std::optional<Host> typed(const QString &search, const QString &defaultAgent)
{
    std::optional<Host> host = Host::quick(search);
    if (host && host->agent.isEmpty())
        host->agent = defaultAgent;
    return host;
}

} // namespace QuickOpen
