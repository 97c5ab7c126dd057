/*
 * Gives the enums of the look settings their stored spellings and builds the registered defaults.
 * The defaults are fixed but for ServerColor, whose row depends on what the passed Defaults holds
 * under ColorFrame at the time of the call.
 */
#include "kit/AppearanceSettings.h"

#include "platform/Defaults.h"

using namespace Qt::Literals::StringLiterals;

namespace Settings {

std::span<const StoredText<ServerColorPlace>> storedTexts(ServerColorPlace)
{
    static constexpr StoredText<ServerColorPlace> texts[]{
        {ServerColorPlace::Frame, "frame"_L1},
        {ServerColorPlace::Title, "title"_L1},
        {ServerColorPlace::Off, "off"_L1},
    };
    return texts;
}

std::span<const StoredText<Scheme>> storedTexts(Scheme)
{
    // System is stored as "mac", so a spelling cannot be derived from its enumerator's name.
    static constexpr StoredText<Scheme> texts[]{
        {Scheme::System, "mac"_L1},
        {Scheme::Light, "light"_L1},
        {Scheme::Dark, "dark"_L1},
    };
    return texts;
}

Table appearanceDefaults(const Defaults &settings)
{
    // A stored "colorFrame" of false (the older switch for the coloured frame) keeps the
    // colour in the title bar only; anything else shows the frame.
    const QVariant colorFrame = settings.object(ColorFrame);
    // An absent value is invalid and keeps the frame. A stored bool is negated, while another type
    // must read exactly "false", so "0" keeps the frame too.
    const bool frameOff = colorFrame.isValid() && (colorFrame.typeId() == QMetaType::Bool
                                                       ? !colorFrame.toBool()
                                                       : colorFrame.toString() == "false"_L1);
    const ServerColorPlace serverColor = frameOff ? ServerColorPlace::Title : ServerColor.fallback;
    return {
        row(Theme),       row(FontFamily),
        row(FontSize),    {ServerColor.key, QVariant(SettingText::encode(serverColor))},
        row(Opacity),     row(Blur),
        row(LineSpacing), row(Appearance),
    };
}

} // namespace Settings
