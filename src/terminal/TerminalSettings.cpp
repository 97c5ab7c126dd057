/*
 * Pairs the values of four enums with fixed texts, one overload of storedTexts() per enum, and
 * builds the table of the terminal's settings from one row() per setting.
 */
#include "terminal/TerminalSettings.h"

using namespace Qt::Literals::StringLiterals;

namespace Settings {

// The argument's value is never read; its type alone picks the overload, so any CursorChoice gives
// the whole list.
std::span<const StoredText<CursorChoice>> storedTexts(CursorChoice)
{
    // Static because the returned span only points at the array: a plain local would be gone once
    // the caller reads it.
    static constexpr StoredText<CursorChoice> texts[]{
        {CursorChoice::BlinkBlock, "blinkBlock"_L1},
        {CursorChoice::SteadyBlock, "steadyBlock"_L1},
        {CursorChoice::BlinkBar, "blinkBar"_L1},
        {CursorChoice::SteadyBar, "steadyBar"_L1},
        {CursorChoice::BlinkUnderline, "blinkUnderline"_L1},
        {CursorChoice::SteadyUnderline, "steadyUnderline"_L1},
    };
    return texts;
}

std::span<const StoredText<LinkClick>> storedTexts(LinkClick)
{
    static constexpr StoredText<LinkClick> texts[]{
        {LinkClick::Modifier, "modifier"_L1},
        {LinkClick::Hover, "hover"_L1},
        {LinkClick::Off, "off"_L1},
    };
    return texts;
}

std::span<const StoredText<BellChoice>> storedTexts(BellChoice)
{
    // None has a text of its own, "none", rather than an empty one.
    static constexpr StoredText<BellChoice> texts[]{
        {BellChoice::Sound, "sound"_L1},
        {BellChoice::Visual, "visual"_L1},
        {BellChoice::Both, "both"_L1},
        {BellChoice::None, "none"_L1},
    };
    return texts;
}

std::span<const StoredText<WindowShows>> storedTexts(WindowShows)
{
    // "both" also stands for BellChoice::Both; the overloads keep the two lists apart, so the same
    // text can serve each enum.
    static constexpr StoredText<WindowShows> texts[]{
        {WindowShows::Terminal, "terminal"_L1},
        {WindowShows::Both, "both"_L1},
        {WindowShows::Files, "files"_L1},
    };
    return texts;
}

// Built anew on each call and returned by value; a setting without a row() here is absent from the
// result.
Table terminalDefaults()
{
    return {
        row(AutoReconnect),     row(ReconnectDelay), row(ReconnectAttempts), row(CursorStyle),
        row(Scrollback),        row(OptionAsMeta),   row(MouseReporting),    row(Links),
        row(PasswordEnter),     row(SnippetEnter),   row(AskPassword),       row(CopyOnSelect),
        row(AskMultilinePaste), row(MacShortcuts),   row(BellStyle),         row(NotifyBell),
        row(NotifyServer),      row(NotifyOnlyAway), row(LogSessions),       row(LogDirectory),
        row(FilesOpenWith),
    };
}

} // namespace Settings
