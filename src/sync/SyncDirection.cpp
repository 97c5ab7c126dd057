/*
 * Supplies the table that pairs each direction with its stored text.
 */
#include "sync/SyncDirection.h"

using namespace Qt::Literals::StringLiterals;

std::span<const StoredText<SyncDirection>> storedTexts(SyncDirection)
{
    // Static, because the returned span only points at it.
    static constexpr StoredText<SyncDirection> texts[]{
        {SyncDirection::ToServer, "toServer"_L1},
        {SyncDirection::ToLocal, "toMac"_L1},
        {SyncDirection::Both, "both"_L1},
    };
    return texts;
}
