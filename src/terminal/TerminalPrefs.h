#pragma once

#include "terminal/TerminalSettings.h"

#include <QList>
#include <QString>
#include <optional>

class Defaults;

// The terminal preferences one pane applies to its view, filled from the settings.
struct TerminalPrefs {
    enum class CursorShape { Block, Bar, Underline };
    struct CursorStyle {
        CursorShape shape = CursorShape::Block;
        bool blink = true;
        bool operator==(const CursorStyle &) const = default;
    };
    struct BellStyle {
        bool sound = true;
        bool flash = false;
        bool operator==(const BellStyle &) const = default;
    };
    // One row of the cursor or bell table: the setting's value, its name for the settings
    // window and what the view does for it.
    template <typename Choice, typename Style> struct Entry {
        Choice key;
        const char *name; // English, marked for translation in the "TerminalPrefs" context
        Style style;
        // The name as shown in the settings, in the user's language.
        QString title() const { return translatedName(name); }
    };

    int keepAlive = 30;
    Settings::CursorChoice cursorStyle = Settings::CursorStyle.fallback;
    int scrollback = 10000;
    bool optionAsMeta = true;
    bool mouseReporting = true;
    Settings::LinkClick links = Settings::Links.fallback;
    Settings::BellChoice bellStyle = Settings::BellStyle.fallback;
    std::optional<QString> logDirectory;
    double opacity = 1.0;
    double lineSpacing = 1.0;
    std::optional<QString> controlPath;

    // Every value of the setting, in the order the settings window offers them.
    static const QList<Entry<Settings::CursorChoice, CursorStyle>> &cursorStyles();
    static const QList<Entry<Settings::BellChoice, BellStyle>> &bellStyles();
    static CursorStyle cursorStyleFor(Settings::CursorChoice choice);
    static BellStyle bellStyleFor(Settings::BellChoice choice);
    // A name of the tables in the user's language.
    static QString translatedName(const char *name);

    // From the settings; the log directory only while Settings::LogSessions is on and the
    // folder setting is not empty.
    static TerminalPrefs fromSettings(const Defaults &settings,
                                      const std::optional<QString> &controlPath);
};
