#include "kit/ui/Symbols.h"

namespace Symbols {
// Filled in with the map's first entries; until then every name is unknown.
QIcon icon(const QString &)
{
    return {};
}

bool known(const QString &)
{
    return false;
}
} // namespace Symbols
