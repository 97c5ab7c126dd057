#include "terminal/OfferedPasswords.h"

#include "model/HostStore.h"

#include <algorithm>

QList<Host::Password> OfferedPasswords::of(const Host &host, const HostStore &store)
{
    const QList<Host> &hosts = store.hosts();
    const auto stored = std::find_if(hosts.cbegin(), hosts.cend(), [&host](const Host &candidate) {
        return candidate.id == host.id;
    });
    const Host &current = stored == hosts.cend() ? host : *stored;

    QList<Host::Password> offered;
    const auto take = [&offered](const QList<Host::Password> &passwords) {
        for (const Host::Password &password : passwords) {
            if (!password.cleaned().ref.isEmpty() && password.isValid())
                offered.append(password);
        }
    };
    take(current.passwords);
    take(store.passwords());
    return offered;
}
