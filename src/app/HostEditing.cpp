/*
 * Turns what was typed into the server editor into values fit to store, working on copies so the
 * caller's data stays untouched. canSave only judges and changes nothing, so a host that passes it
 * still has to go through saved to be trimmed. The functions share no state.
 */
#include "app/HostEditing.h"

#include "platform/Text.h"
#include "platform/Ungrouped.h"

#include <QLocale>
#include <algorithm>
#include <limits>

namespace HostEditing {

bool canSave(const Host &host)
{
    return !host.address.trimmed().isEmpty() && Host::portInRange(host.port) &&
           Host::Password::allValid(host.passwords);
}

Host saved(const Host &host)
{
    Host result = host;
    result.address = host.address.trimmed();
    result.user = host.user.trimmed();
    result.group = host.group.trimmed();
    result.passwords.clear();
    for (const Host::Password &password : host.passwords) {
        const Host::Password clean = password.cleaned();
        // Tested after cleaning, so an entry that cleaning leaves empty is dropped too.
        if (!clean.ref.isEmpty())
            result.passwords.append(clean);
    }
    return result;
}

QList<Favorite> savedFavorites(const QList<Favorite> &favorites)
{
    QList<Favorite> result;
    result.reserve(favorites.size());
    for (Favorite favorite : favorites) {
        favorite.name = Text::trimmedBlanks(favorite.name);
        if (favorite.name.isEmpty())
            favorite.name = Favorite::nameFor(favorite.path, {});
        result.append(favorite);
    }
    return result;
}

QStringList groupChoices(const QStringList &groups)
{
    QStringList result;
    for (const QString &group : groups) {
        if (!group.isEmpty())
            result.append(group);
    }
    // std::unique removes only neighbouring repeats, so the sort has to come first: b, a, b
    // becomes a, b, b and then a, b.
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

int typedPort(const QString &text)
{
    const std::optional<qint64> port = Ungrouped::number(text.trimmed(), QLocale());
    // Checked before narrowing to int: 4294967318 would otherwise wrap to 22, which looks like a
    // good port. Here it fails toInt below as well and gives 0.
    if (port && *port >= std::numeric_limits<int>::min() &&
        *port <= std::numeric_limits<int>::max())
        return int(*port);
    bool ok = false;
    const int plain = text.trimmed().toInt(&ok);
    return ok ? plain : 0;
}

} // namespace HostEditing
