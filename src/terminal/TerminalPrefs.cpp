#include "terminal/TerminalPrefs.h"

#include "platform/Defaults.h"
#include "platform/Settings.h"

#include <QCoreApplication>

const QList<TerminalPrefs::Entry<TerminalPrefs::CursorStyle>> &TerminalPrefs::cursorStyles()
{
    using Shape = CursorShape;
    static const QList<Entry<CursorStyle>> table{
        {QStringLiteral("blinkBlock"),
         QT_TRANSLATE_NOOP("TerminalPrefs", "Block, blinking"),
         {Shape::Block, true}},
        {QStringLiteral("steadyBlock"),
         QT_TRANSLATE_NOOP("TerminalPrefs", "Block"),
         {Shape::Block, false}},
        {QStringLiteral("blinkBar"),
         QT_TRANSLATE_NOOP("TerminalPrefs", "Bar, blinking"),
         {Shape::Bar, true}},
        {QStringLiteral("steadyBar"),
         QT_TRANSLATE_NOOP("TerminalPrefs", "Bar"),
         {Shape::Bar, false}},
        {QStringLiteral("blinkUnderline"),
         QT_TRANSLATE_NOOP("TerminalPrefs", "Underline, blinking"),
         {Shape::Underline, true}},
        {QStringLiteral("steadyUnderline"),
         QT_TRANSLATE_NOOP("TerminalPrefs", "Underline"),
         {Shape::Underline, false}},
    };
    return table;
}

const QList<TerminalPrefs::Entry<TerminalPrefs::BellStyle>> &TerminalPrefs::bellStyles()
{
    static const QList<Entry<BellStyle>> table{
        {QStringLiteral("sound"), QT_TRANSLATE_NOOP("TerminalPrefs", "Sound"), {true, false}},
        {QStringLiteral("visual"), QT_TRANSLATE_NOOP("TerminalPrefs", "Flash"), {false, true}},
        {QStringLiteral("both"),
         QT_TRANSLATE_NOOP("TerminalPrefs", "Sound and flash"),
         {true, true}},
        {QStringLiteral("none"), QT_TRANSLATE_NOOP("TerminalPrefs", "Nothing"), {false, false}},
    };
    return table;
}

QString TerminalPrefs::translatedName(const char *name)
{
    return QCoreApplication::translate("TerminalPrefs", name);
}

TerminalPrefs::CursorStyle TerminalPrefs::cursorStyleFor(const QString &key)
{
    for (const auto &entry : cursorStyles()) {
        if (entry.key == key)
            return entry.style;
    }
    return {};
}

TerminalPrefs::BellStyle TerminalPrefs::bellStyleFor(const QString &key)
{
    for (const auto &entry : bellStyles()) {
        if (entry.key == key)
            return entry.style;
    }
    return {};
}

TerminalPrefs TerminalPrefs::fromSettings(const Defaults &settings,
                                          const std::optional<QString> &controlPath)
{
    TerminalPrefs prefs;
    prefs.keepAlive = int(settings.get(Settings::KeepAlive));
    prefs.cursorStyle = SettingText::encode(settings.get(Settings::CursorStyle));
    prefs.scrollback = int(settings.get(Settings::Scrollback));
    prefs.optionAsMeta = settings.get(Settings::OptionAsMeta);
    prefs.mouseReporting = settings.get(Settings::MouseReporting);
    prefs.links = SettingText::encode(settings.get(Settings::Links));
    prefs.bellStyle = SettingText::encode(settings.get(Settings::BellStyle));
    const QString directory = settings.get(Settings::LogDirectory);
    if (settings.get(Settings::LogSessions) && !directory.isEmpty())
        prefs.logDirectory = directory;
    prefs.opacity = settings.get(Settings::Opacity);
    prefs.lineSpacing = settings.get(Settings::LineSpacing);
    prefs.controlPath = controlPath;
    return prefs;
}
