/*
 * Holds the cursor and bell choices in one table each and reads the settings into a TerminalPrefs.
 * A table row ties a choice to its name and its style, so the list of choices and the lookup of a
 * style draw on the same data. The prefs keep the choices themselves; cursorStyleFor() and
 * bellStyleFor() turn them into styles through the shared search in styleFor().
 */
#include "terminal/TerminalPrefs.h"

#include "kit/AppearanceSettings.h"
#include "model/ServerSettings.h"
#include "platform/Defaults.h"
#include "terminal/TerminalSettings.h"

#include <QCoreApplication>

const QList<TerminalPrefs::Entry<Settings::CursorChoice, TerminalPrefs::CursorStyle>> &
TerminalPrefs::cursorStyles()
{
    using Choice = Settings::CursorChoice;
    using Shape = CursorShape;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. QT_TRANSLATE_NOOP only marks a name for translation and leaves it in English;
    // translating it here would fix the language at that first call.
    static const QList<Entry<Choice, CursorStyle>> table{
        {Choice::BlinkBlock,
         QT_TRANSLATE_NOOP("TerminalPrefs", "Block, blinking"),
         {Shape::Block, true}},
        {Choice::SteadyBlock, QT_TRANSLATE_NOOP("TerminalPrefs", "Block"), {Shape::Block, false}},
        {Choice::BlinkBar, QT_TRANSLATE_NOOP("TerminalPrefs", "Bar, blinking"), {Shape::Bar, true}},
        {Choice::SteadyBar, QT_TRANSLATE_NOOP("TerminalPrefs", "Bar"), {Shape::Bar, false}},
        {Choice::BlinkUnderline,
         QT_TRANSLATE_NOOP("TerminalPrefs", "Underline, blinking"),
         {Shape::Underline, true}},
        {Choice::SteadyUnderline,
         QT_TRANSLATE_NOOP("TerminalPrefs", "Underline"),
         {Shape::Underline, false}},
    };
    return table;
}

const QList<TerminalPrefs::Entry<Settings::BellChoice, TerminalPrefs::BellStyle>> &
TerminalPrefs::bellStyles()
{
    using Choice = Settings::BellChoice;
    // The style's two flags are sound, then flash: Visual is {false, true}, Both sets the two and
    // None clears them.
    static const QList<Entry<Choice, BellStyle>> table{
        {Choice::Sound, QT_TRANSLATE_NOOP("TerminalPrefs", "Sound"), {true, false}},
        {Choice::Visual, QT_TRANSLATE_NOOP("TerminalPrefs", "Flash"), {false, true}},
        {Choice::Both, QT_TRANSLATE_NOOP("TerminalPrefs", "Sound and flash"), {true, true}},
        {Choice::None, QT_TRANSLATE_NOOP("TerminalPrefs", "Nothing"), {false, false}},
    };
    return table;
}

QString TerminalPrefs::translatedName(const char *name)
{
    // The context must match the one in the tables' QT_TRANSLATE_NOOP marks. When no translation
    // is found, Qt returns the English name.
    return QCoreApplication::translate("TerminalPrefs", name);
}

namespace {

// The style of the value's row; the tables hold every value, so the fallback is never
// reached while they stay complete (tst_terminalprefs checks that they do).
template <typename Choice, typename Style>
Style styleFor(const QList<TerminalPrefs::Entry<Choice, Style>> &table, Choice choice)
{
    for (const auto &entry : table) {
        if (entry.key == choice)
            return entry.style;
    }
    // The style's own defaults: a blinking block for the cursor, sound without flash for the bell.
    return {};
}

} // namespace

TerminalPrefs::CursorStyle TerminalPrefs::cursorStyleFor(Settings::CursorChoice choice)
{
    return styleFor(cursorStyles(), choice);
}

TerminalPrefs::BellStyle TerminalPrefs::bellStyleFor(Settings::BellChoice choice)
{
    return styleFor(bellStyles(), choice);
}

TerminalPrefs TerminalPrefs::fromSettings(const Defaults &settings,
                                          const std::optional<QString> &controlPath)
{
    TerminalPrefs prefs;
    prefs.keepAlive = int(settings.get(Settings::KeepAlive));
    prefs.cursorStyle = settings.get(Settings::CursorStyle);
    prefs.scrollback = int(settings.get(Settings::Scrollback));
    prefs.optionAsMeta = settings.get(Settings::OptionAsMeta);
    prefs.mouseReporting = settings.get(Settings::MouseReporting);
    prefs.links = settings.get(Settings::Links);
    prefs.bellStyle = settings.get(Settings::BellStyle);
    // With logging on but no folder set, logDirectory stays unset rather than holding an empty
    // string, so testing the optional is enough to know whether to log.
    const QString directory = settings.get(Settings::LogDirectory);
    if (settings.get(Settings::LogSessions) && !directory.isEmpty())
        prefs.logDirectory = directory;
    prefs.opacity = settings.get(Settings::Opacity);
    prefs.lineSpacing = settings.get(Settings::LineSpacing);
    // Comes from the caller, not from the settings, and is passed on as it is, even when unset.
    prefs.controlPath = controlPath;
    return prefs;
}
