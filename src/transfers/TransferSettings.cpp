/*
 * Maps each clash choice to its stored text and gathers the rows for the registered defaults.
 */
#include "transfers/TransferSettings.h"

using namespace Qt::Literals::StringLiterals;

namespace Settings {

std::span<const StoredText<WhenExisting>> storedTexts(WhenExisting)
{
    // Static, because the returned span only points at this array, which must outlive the call.
    static constexpr StoredText<WhenExisting> texts[]{
        {WhenExisting::Ask, "ask"_L1},     {WhenExisting::Replace, "replace"_L1},
        {WhenExisting::Newer, "newer"_L1}, {WhenExisting::Size, "size"_L1},
        {WhenExisting::Skip, "skip"_L1},
    };
    return texts;
}

Table transferDefaults()
{
    return {
        row(FilesAskWhere),     row(FilesKeepDates),    row(FilesExisting),
        row(FilesSimultaneous), row(FilesLogTransfers),
    };
}

} // namespace Settings
