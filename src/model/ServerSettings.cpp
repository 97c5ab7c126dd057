/*
 * Gives each OpenPlace the text it is stored under, and the defaults rows of the four settings
 * that are not JSON lists.
 */
#include "model/ServerSettings.h"

using namespace Qt::Literals::StringLiterals;

namespace Settings {

std::span<const StoredText<OpenPlace>> storedTexts(OpenPlace)
{
    static constexpr StoredText<OpenPlace> texts[]{
        {OpenPlace::Window, "window"_L1},
        {OpenPlace::Tab, "tab"_L1},
    };
    return texts;
}

Table serverDefaults()
{
    return {row(OpenIn), row(KeepAlive), row(DefaultAgent), row(ShowStatus)};
}

} // namespace Settings
