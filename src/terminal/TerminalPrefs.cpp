#include "terminal/TerminalPrefs.h"

#include "model/PrefKeys.h"
#include "platform/Defaults.h"

#include <QCoreApplication>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("TerminalPrefs", text);
}
} // namespace

const QList<TerminalPrefs::Entry<TerminalPrefs::CursorStyle>> &TerminalPrefs::cursorStyles()
{
    using Shape = CursorShape;
    static const QList<Entry<CursorStyle>> table{
        {QStringLiteral("blinkBlock"), tr("Block, blinking"), {Shape::Block, true}},
        {QStringLiteral("steadyBlock"), tr("Block"), {Shape::Block, false}},
        {QStringLiteral("blinkBar"), tr("Bar, blinking"), {Shape::Bar, true}},
        {QStringLiteral("steadyBar"), tr("Bar"), {Shape::Bar, false}},
        {QStringLiteral("blinkUnderline"), tr("Underline, blinking"), {Shape::Underline, true}},
        {QStringLiteral("steadyUnderline"), tr("Underline"), {Shape::Underline, false}},
    };
    return table;
}

const QList<TerminalPrefs::Entry<TerminalPrefs::BellStyle>> &TerminalPrefs::bellStyles()
{
    static const QList<Entry<BellStyle>> table{
        {QStringLiteral("sound"), tr("Sound"), {true, false}},
        {QStringLiteral("visual"), tr("Flash"), {false, true}},
        {QStringLiteral("both"), tr("Sound and flash"), {true, true}},
        {QStringLiteral("none"), tr("Nothing"), {false, false}},
    };
    return table;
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
    prefs.keepAlive = int(settings.integer(Prefs::KeepAlive));
    prefs.cursorStyle = settings.string(Prefs::CursorStyle);
    prefs.scrollback = int(settings.integer(Prefs::Scrollback));
    prefs.optionAsMeta = settings.boolean(Prefs::OptionAsMeta);
    prefs.mouseReporting = settings.boolean(Prefs::MouseReporting);
    prefs.links = settings.string(Prefs::Links);
    prefs.bellStyle = settings.string(Prefs::BellStyle);
    const QString directory = settings.string(Prefs::LogDirectory);
    if (settings.boolean(Prefs::LogSessions) && !directory.isEmpty())
        prefs.logDirectory = directory;
    prefs.opacity = settings.number(Prefs::Opacity);
    prefs.lineSpacing = settings.number(Prefs::LineSpacing);
    prefs.controlPath = controlPath;
    return prefs;
}
