#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

class Defaults;

// The language the application runs in, chosen by the user apart from the desktop's: the
// system's, English or Dutch. The choice is read once, at start-up (install()), so a new one
// takes effect at the next start; relaunch() restarts the application for it.
//
// Our own texts are English in every choice (with their English singular and plural forms);
// a choice other than English brings Qt's own texts (standard buttons, dialogs, context
// menus) and the language's number and date forms.
class AppLanguage {
public:
    // In the order of the picker.
    enum Value { System, English, Dutch };

    // The choice is stored under Settings::Languages.

    constexpr AppLanguage() = default;
    constexpr AppLanguage(Value value) : m_value(value) {}

    static QList<AppLanguage> allCases();
    // Exactly "system", "en" or "nl"; none otherwise.
    static std::optional<AppLanguage> fromRawValue(const QString &raw);

    constexpr Value value() const { return m_value; }
    constexpr operator Value() const { return m_value; }
    QString rawValue() const;
    QString id() const { return rawValue(); }
    // "Same as the system" (translated); the others in their own language.
    QString title() const;

    // The stored choice. A value that is not a list of texts, or an empty list, reads as the
    // system's; a list whose first code begins with "nl" as Dutch, any other as English.
    static AppLanguage current(const Defaults &settings);
    // Stores this choice.
    void apply(Defaults &settings) const;

    // At start-up, before the first window: installs the English forms of our texts with a
    // count and Qt's own translation for the chosen language (the environment's locale for
    // the system's), and makes the chosen language the default locale. The application
    // object must exist.
    static void install(const Defaults &settings);

    // Starts a shell that waits until this process has ended and then starts its executable
    // again, then asks the application to quit the ordinary way. When the shell cannot start,
    // the application keeps running and false is returned.
    static bool relaunch();

private:
    Value m_value = System;
};

Q_DECLARE_METATYPE(AppLanguage)
