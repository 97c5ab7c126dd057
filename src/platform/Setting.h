#pragma once

#include <QLatin1StringView>
#include <QString>
#include <cstddef>
#include <optional>
#include <span>
#include <type_traits>

// One setting as the registry describes it: the key it is stored under, its C++ type and its
// default. The registry is split by subsystem, each declaring its settings in its own folder
// (the terminal's, the file side's, ...); the settings window's rows carry their own texts.
//
// The type says how the value is stored, and the stored form is the one every earlier
// version wrote: a flag (bool), an integer (qint64), a number (double) or a text (QString) as
// itself; a JSON list or object (QByteArray) as compact JSON text; an enumeration as the text
// of its value (see StoredText); a class with fromRawValue() and rawValue() as its raw value.
template <typename T> struct Setting {
    // Flags, numbers and enumerations keep their default as themselves; texts, JSON and
    // classes as the text that is stored (so that the class need not be complete here).
    using Default =
        std::conditional_t<std::is_arithmetic_v<T> || std::is_enum_v<T>, T, QLatin1StringView>;

    template <std::size_t N>
    constexpr Setting(const char (&key)[N], Default fallback = {})
        : key(key, N - 1), fallback(fallback), unknown(fallback)
    {
    }
    // An enumeration whose readers have always taken a text that names none of its values as
    // another value than the default.
    template <std::size_t N>
    requires std::is_enum_v<T>
    constexpr Setting(const char (&key)[N], T fallback, T unknown)
        : key(key, N - 1), fallback(fallback), unknown(unknown)
    {
    }
    template <std::size_t N, std::size_t M>
    requires std::is_same_v<Default, QLatin1StringView>
    constexpr Setting(const char (&key)[N], const char (&fallback)[M])
        : key(key, N - 1), fallback(fallback, M - 1)
    {
    }

    QLatin1StringView key;
    Default fallback{};
    // What an enumeration reads as when the text it holds (or, absent and unregistered, the
    // empty text) names none of its values: the default, unless the setting says otherwise.
    Default unknown{};

    // A setting stands for its key where a call takes any key: the stored JSON lists, the
    // backups of a value that cannot be read, whether the file has one.
    operator QString() const { return key; }
};

// The text an enumerated value is stored as: its name with a small first letter
// ("blinkBlock", "hover", "off"), except where earlier versions stored another (Scheme::System
// as "mac").
template <typename E> struct StoredText {
    E value;
    QLatin1StringView text;
};

// An enumeration E is a setting's type when a function `storedTexts(E)`, found by
// argument-dependent lookup, gives the texts of all its values.
namespace SettingText {

template <typename E> std::optional<E> decode(const QString &text)
{
    for (const StoredText<E> &each : storedTexts(E{})) {
        if (text == each.text)
            return each.value;
    }
    return std::nullopt;
}

template <typename E> QString encode(E value)
{
    for (const StoredText<E> &each : storedTexts(E{})) {
        if (each.value == value)
            return each.text;
    }
    return {};
}

} // namespace SettingText

// The key of a setting of any type, for listening to several settings at once.
struct SettingKey {
    template <typename T> constexpr SettingKey(const Setting<T> &setting) : key(setting.key) {}
    QLatin1StringView key;
};
