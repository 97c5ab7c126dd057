/*
 * Collects the password references to offer for a server. The host is looked up again by id, so
 * edits stored after the caller took its copy count, and both lists pass through the same filter.
 */
#include "terminal/OfferedPasswords.h"

#include "model/HostStore.h"

#include <algorithm>

QList<Host::Password> OfferedPasswords::usable(const QList<Host::Password> &passwords)
{
    QList<Host::Password> result;
    for (const Host::Password &password : passwords) {
        if (!password.cleaned().ref.isEmpty() && password.isValid())
            result.append(password);
    }
    return result;
}

QList<Host::Password> OfferedPasswords::of(const Host &host, const HostStore &store)
{
    const QList<Host> &hosts = store.hosts();
    // A host that is not in the store falls back to the caller's copy.
    const auto stored = std::find_if(hosts.cbegin(), hosts.cend(), [&host](const Host &candidate) {
        return candidate.id == host.id;
    });
    const Host &current = stored == hosts.cend() ? host : *stored;

    return usable(current.passwords) + usable(store.passwords());
}
