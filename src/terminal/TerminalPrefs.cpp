#include "terminal/TerminalPrefs.h"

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
    prefs.keepAlive = int(settings.integer(QStringLiteral("keepAlive")));
    prefs.cursorStyle = settings.string(QStringLiteral("cursorStyle"));
    prefs.scrollback = int(settings.integer(QStringLiteral("scrollback")));
    prefs.optionAsMeta = settings.boolean(QStringLiteral("optionAsMeta"));
    prefs.mouseReporting = settings.boolean(QStringLiteral("mouseReporting"));
    prefs.links = settings.string(QStringLiteral("links"));
    prefs.bellStyle = settings.string(QStringLiteral("bellStyle"));
    const QString directory = settings.string(QStringLiteral("logDirectory"));
    if (settings.boolean(QStringLiteral("logSessions")) && !directory.isEmpty())
        prefs.logDirectory = directory;
    prefs.opacity = settings.number(QStringLiteral("opacity"));
    prefs.lineSpacing = settings.number(QStringLiteral("lineSpacing"));
    prefs.controlPath = controlPath;
    return prefs;
}
