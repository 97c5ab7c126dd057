#pragma once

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
    template <typename Style> struct Entry {
        QString key;
        const char *name; // English, marked for translation in the "TerminalPrefs" context
        Style style;
        // The name as shown in the settings, in the user's language.
        QString title() const { return translatedName(name); }
    };

    int keepAlive = 30;
    QString cursorStyle = QStringLiteral("blinkBlock");
    int scrollback = 10000;
    bool optionAsMeta = true;
    bool mouseReporting = true;
    QString links = QStringLiteral("modifier");
    QString bellStyle = QStringLiteral("sound");
    std::optional<QString> logDirectory;
    double opacity = 1.0;
    double lineSpacing = 1.0;
    std::optional<QString> controlPath;

    static const QList<Entry<CursorStyle>> &cursorStyles();
    static const QList<Entry<BellStyle>> &bellStyles();
    // The style of the first row with the key; a blinking block or sound only otherwise.
    static CursorStyle cursorStyleFor(const QString &key);
    static BellStyle bellStyleFor(const QString &key);
    // A name of the tables in the user's language.
    static QString translatedName(const char *name);

    // From the settings; the log directory only while Settings::LogSessions is on and the
    // folder setting is not empty.
    static TerminalPrefs fromSettings(const Defaults &settings,
                                      const std::optional<QString> &controlPath);
};
