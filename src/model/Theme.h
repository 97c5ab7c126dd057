#pragma once

#include "platform/Setting.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QJsonObject;

class Defaults;
class QColor;

namespace Settings {
// The user's own colour themes, as a JSON list (Theme::custom).
inline constexpr Setting<QByteArray> CustomThemes{"customThemes"};
} // namespace Settings

// A terminal colour theme: background, text (and cursor) colour and the 16 colours of the
// ANSI palette, each stored as six lowercase hexadecimal digits rrggbb without "#". Six
// themes are built in; the user's own live as JSON under the setting "customThemes".
struct Theme {
    QString name;
    QString background;
    QString foreground;
    // Black, red, green, yellow, blue, magenta, cyan, white, then their bright forms.
    QStringList ansi;

    bool operator==(const Theme &) const = default;

    static const QList<Theme> &builtIn();
    // The user's themes, decoded afresh on every read; empty when the setting is missing or
    // does not decode (the stored value is then left as it is).
    static QList<Theme> custom(const Defaults &settings);
    // Replaces the whole list. A stored value that does not decode is first kept under
    // "customThemes-backup" (StoredList).
    static void setCustom(Defaults &settings, const QList<Theme> &themes);
    // The first built-in, then user, theme of exactly this name; "Dracula" when none has it.
    // userThemes is the list custom() reads (left out: the built-in themes only).
    static Theme named(const QString &name, const QList<Theme> &userThemes = {});
    // The wished name, or the first of "<name> 2", "<name> 3", ... that no built-in or user
    // theme uses.
    static QString freeName(const QString &wished, const QList<Theme> &userThemes);
    // A theme read from an .itermcolors property list (XML form), or none when the data is
    // not one or lacks a palette entry, the background or the text colour.
    static std::optional<Theme> fromITerm(const QByteArray &data, const QString &name);
};

size_t qHash(const Theme &theme, size_t seed = 0);

QJsonObject toJson(const Theme &theme);
// All four keys are required; a missing key or a value of the wrong type throws
// Json::DecodingError.
Theme themeFromJson(const QJsonObject &object);

// Red, green and blue, each 0 to 255.
struct Channels {
    int red = 0;
    int green = 0;
    int blue = 0;

    bool operator==(const Channels &) const = default;
};

// Colours as the settings and themes write them: "rrggbb" text.
namespace Colors {
// The channels of a colour text; a text that cannot be read (also "#rrggbb") is black.
Channels rgb(const QString &text);
// The colour as rrggbb text, each channel rounded to the nearest of 0 to 255.
QString hexString(const QColor &color);
} // namespace Colors
