#include "sync/SyncDirection.h"

namespace SyncDirections {

QString rawValue(SyncDirection direction)
{
    switch (direction) {
    case SyncDirection::ToServer:
        return QStringLiteral("toServer");
    case SyncDirection::ToMac:
        return QStringLiteral("toMac");
    case SyncDirection::Both:
        return QStringLiteral("both");
    }
    return QStringLiteral("toServer");
}

std::optional<SyncDirection> fromRawValue(const QString &text)
{
    for (const SyncDirection direction :
         {SyncDirection::ToServer, SyncDirection::ToMac, SyncDirection::Both}) {
        if (rawValue(direction) == text)
            return direction;
    }
    return std::nullopt;
}

} // namespace SyncDirections
