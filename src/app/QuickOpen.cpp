/*
 * Computes results from the arguments alone and keeps no state between calls. The search makes two
 * passes over the same group order, servers first and favourite folders second, and both passes
 * fill one list under one limit.
 */
#include "app/QuickOpen.h"

#include <QHash>
#include <algorithm>

namespace QuickOpen {

QList<Match> matches(const HostStore &store, const QString &search, qsizetype limit)
{
    // A negative limit is never full; a limit of 0 is full at once, so nothing is appended.
    const auto full = [&](const QList<Match> &result) {
        return limit >= 0 && result.size() >= limit;
    };
    const QList<const Host *> hosts = store.inGroupOrder();
    QList<Match> result;
    for (const Host *host : hosts) {
        if (full(result))
            return result;
        if (host->matches(search))
            result.append({*host, std::nullopt});
    }
    // Favourite folders only while something is typed, even if it is blanks alone.
    const QList<Favorite> &favorites = store.favorites();
    if (search.isEmpty() || favorites.isEmpty())
        return result;

    // Each server's favourites once, in the store's order, instead of a pass over all of them
    // per server.
    QHash<QUuid, QList<const Favorite *>> byHost;
    // The map holds pointers into `favorites`, so the store must not change during the call.
    for (const Favorite &favorite : favorites)
        byHost[favorite.host].append(&favorite);

    for (const Host *host : hosts) {
        const auto own = byHost.constFind(host->id);
        if (own == byHost.cend())
            continue;
        const bool serverMatches = host->matches(search);
        for (const Favorite *favorite : *own) {
            if (full(result))
                return result;
            if (serverMatches || favorite->name.contains(search, Qt::CaseInsensitive) ||
                favorite->path.contains(search, Qt::CaseInsensitive))
                result.append({*host, *favorite});
        }
    }
    return result;
}

int moved(int selection, int step, int matchCount)
{
    // Without matches this is 0 rather than -1, which keeps the bounds of std::clamp in order.
    // With 20 matches it is 7, so Down from row 7 stays there.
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
