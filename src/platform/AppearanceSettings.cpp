/*
 * Pairs the values of two appearance settings with the texts that stand for them; the enum
 * argument only selects the overload, and its value is ignored.
 */
#include "platform/AppearanceSettings.h"

using namespace Qt::Literals::StringLiterals;

namespace Settings {

std::span<const StoredText<ServerColorPlace>> storedTexts(ServerColorPlace)
{
    // Static because the returned span only points at the table.
    static constexpr StoredText<ServerColorPlace> texts[]{
        {ServerColorPlace::Frame, "frame"_L1},
        {ServerColorPlace::Title, "title"_L1},
        {ServerColorPlace::Off, "off"_L1},
    };
    return texts;
}

std::span<const StoredText<Scheme>> storedTexts(Scheme)
{
    // Scheme::System has the text "mac", not its own name.
    static constexpr StoredText<Scheme> texts[]{
        {Scheme::System, "mac"_L1},
        {Scheme::Light, "light"_L1},
        {Scheme::Dark, "dark"_L1},
    };
    return texts;
}

} // namespace Settings
